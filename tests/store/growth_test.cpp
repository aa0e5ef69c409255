// The comparison behind the map of growth, against `talvek-cli --diff` on two saves of a tree
// changed in between: its rows, each directory's status and sizes, the gone ones, the total.

#include "store/growth.h"
#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace talvek {
namespace {

using stest::Cli;
using store::GrowthStatus;

constexpr int64_t K = 1024;

struct Side {
    store::SaveHeader header;
    DirList dirs;
};

Side Open(const std::string& file) {
    Side s;
    EXPECT_EQ(store::OpenScan(file, s.header, s.dirs), "") << file;
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each record's slot by its path below the root ("" for the root).
std::map<std::string, uint32_t> SlotsByPath(const DirList& dirs, const std::string& root) {
    std::map<std::string, uint32_t> slots;
    for (uint32_t i = 0; i < dirs.slots().size(); ++i) {
        std::string path;
        dirs.AppendPath(dirs.slots()[i].path, path);
        slots[path.substr(root.size())] = i;
    }
    return slots;
}

// One tree, saved, changed, saved again: grow/ grew (and holds a new directory), shrink/
// shrank, stay/ (and stay/deep/) stayed, gone/ (and gone/sub/) went, fresh/ came.
class GrowthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        t.File("grow/f", 10 * K);
        t.File("shrink/f", 8 * K);
        t.File("stay/f", 3 * K);
        t.File("stay/deep/f", 1 * K);
        t.File("gone/f", 5 * K);
        t.File("gone/sub/f", 1 * K);
        ASSERT_EQ(Cli({"--save", io / "old.tvk", t.root()}).status, 0);
        ASSERT_EQ(test::RemoveTree(t / "gone"), "");
        t.File("grow/f", 30 * K);
        t.File("grow/inner/f", 2 * K);
        t.File("shrink/f", 2 * K);
        t.File("fresh/f", 4 * K);
        ASSERT_EQ(Cli({"--save", io / "new.tvk", t.root()}).status, 0);
    }

    test::TempTree t, io;
};

TEST_F(GrowthTest, FiguresAndRowsAreThoseOfTheCommandLine) {
    const Side o = Open(io / "old.tvk"), n = Open(io / "new.tvk");
    const store::Growth g(o.header, o.dirs, n.header, n.dirs);
    ASSERT_EQ(g.Error(), "");
    const stest::Result cli = Cli({"--diff", io / "old.tvk", io / "new.tvk"});
    ASSERT_EQ(cli.status, 0) << cli.err;
    std::vector<std::string> rows;
    for (size_t i = 0; i < g.Rows().size(); ++i) rows.push_back(g.Rows().Text(i));
    EXPECT_EQ(rows, Lines(cli.out));
    std::vector<std::string> protocol = Lines(cli.err);
    EXPECT_EQ(g.Protocol(), protocol);
    EXPECT_EQ(protocol.back(), "Change:" + store::SignedText(g.TotalChange()) + "  (0 MB )");

    const auto slots = SlotsByPath(n.dirs, t.root());
    const struct {
        const char* path;
        GrowthStatus status;
        int64_t oldTree, newTree;
    } cases[] = {
        {"", GrowthStatus::kGrown, 28 * K, 42 * K},
        {"grow/", GrowthStatus::kGrown, 10 * K, 32 * K},
        {"grow/inner/", GrowthStatus::kNew, 0, 2 * K},
        {"shrink/", GrowthStatus::kShrunk, 8 * K, 2 * K},
        {"stay/", GrowthStatus::kUnchanged, 4 * K, 4 * K},
        {"stay/deep/", GrowthStatus::kUnchanged, 1 * K, 1 * K},
        {"fresh/", GrowthStatus::kNew, 0, 4 * K},
    };
    ASSERT_EQ(slots.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const uint32_t s = slots.at(c.path);
        EXPECT_EQ(g.Status(s), c.status);
        EXPECT_EQ(g.OldTree(s), c.oldTree);
        EXPECT_EQ(g.NewTree(s), c.newTree);
        EXPECT_EQ(g.Change(s), c.newTree - c.oldTree);
    }
    EXPECT_EQ(g.TotalChange(), 14 * K);
    EXPECT_EQ(g.OldTotal(), 28 * K);

    // Gone: the largest first, with their full paths; they are rows of their own too.
    ASSERT_EQ(g.Gone().size(), 2U);
    EXPECT_EQ(g.Rows().PathOf(g.Gone()[0]), t.root() + "gone/");
    EXPECT_EQ(g.Rows().PathOf(g.Gone()[1]), t.root() + "gone/sub/");
    EXPECT_TRUE(g.Rows().Text(g.Gone()[0]).ends_with(" -6 KB " + t.root() + "gone/ (gone)"))
        << g.Rows().Text(g.Gone()[0]);

    // The root's subdirectories by growth: grow +22 K, fresh +4 K, stay 0, shrink -6 K.
    const std::vector<uint32_t> kids = {slots.at("stay/"), slots.at("shrink/"), slots.at("fresh/"),
                                        slots.at("grow/")};
    EXPECT_EQ(g.ByGrowth(kids), (std::vector<uint32_t>{slots.at("grow/"), slots.at("fresh/"),
                                                       slots.at("stay/"), slots.at("shrink/")}));
}

// Opened files of either format compare as the command line compares them; an OLD that holds
// only the other measure is refused with the command line's reason.
TEST_F(GrowthTest, OtherMeasuresAndFormats) {
    ASSERT_EQ(Cli({"--disk-usage", "--save", io / "disk.tvk", t.root()}).status, 0);
    ASSERT_EQ(Cli({"--export-ncdu", io / "new.json", t.root()}).status, 0);
    stest::Spit(io / "one.tvk", stest::SaveWithOneMeasure());
    const struct {
        const char *oldFile, *newFile;
        bool refused;
    } cases[] = {
        {"old.tvk", "disk.tvk", false},
        {"disk.tvk", "old.tvk", false},
        {"old.tvk", "new.json", false},
        {"one.tvk", "disk.tvk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oldFile) + " " + c.newFile);
        const Side o = Open(io / c.oldFile), n = Open(io / c.newFile);
        const store::Growth g(o.header, o.dirs, n.header, n.dirs);
        const stest::Result cli = Cli({"--diff", io / c.oldFile, io / c.newFile});
        if (c.refused) {
            EXPECT_EQ(cli.status, 2);
            EXPECT_NE(g.Error(), "");
            EXPECT_NE(cli.err.find(g.Error()), std::string::npos) << cli.err;
            continue;
        }
        ASSERT_EQ(g.Error(), "");
        std::vector<std::string> rows;
        for (size_t i = 0; i < g.Rows().size(); ++i) rows.push_back(g.Rows().Text(i));
        EXPECT_EQ(rows, Lines(cli.out));
        EXPECT_EQ(g.Protocol(), Lines(cli.err));
    }
}

}  // namespace
}  // namespace talvek
