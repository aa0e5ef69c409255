// --diff: two saved scans of a tree that changed in between.

#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

using stest::Cli;
using stest::Result;

// The old tree under one root, the changed tree under another: a/f grew by 20 KB, d/ came,
// c/ went, b/ stayed.
struct Scans {
    test::TempTree io, oldTree, newTree;
    Scans() {
        oldTree.File("a/f", 10 * 1024);
        oldTree.File("b/f", 2 * 1024);
        oldTree.File("c/f", 5 * 1024);
        newTree.File("a/f", 30 * 1024);
        newTree.File("b/f", 2 * 1024);
        newTree.File("d/f", 4 * 1024);
        EXPECT_EQ(Cli({"--save", io / "old.tvk", oldTree.root()}).status, 0);
        EXPECT_EQ(Cli({"--save", io / "new.tvk", newTree.root()}).status, 0);
    }
};

TEST(Diff, ChangedDirectoriesLargestGrowthFirst) {
    Scans s;
    const std::string n = s.newTree.root();
    const Result r = Cli({"--diff", s.io / "old.tvk", s.io / "new.tvk"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "+20 KB  +20 KB " + n + "a/\n" +    //
                         "  0 KB  +19 KB " + n + "\n" +  //
                         " +4 KB   +4 KB " + n + "d/ (new)\n" + " -5 KB   -5 KB " + n +
                         "c/ (gone)\n");
    EXPECT_NE(r.err.find("Old: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(s.oldTree.root() + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Change:+19456  (0 MB )\n"), std::string::npos) << r.err;

    const Result all = Cli({"--all", "--diff", s.io / "old.tvk", s.io / "new.tvk"});
    EXPECT_NE(all.out.find(" +4 KB   +4 KB " + n + "d/ (new)\n" + "  0 KB    0 KB " + n + "b/\n" +
                           " -5 KB   -5 KB " + n + "c/ (gone)\n"),
              std::string::npos)
        << all.out;

    const Result none = Cli({"--diff", s.io / "new.tvk", s.io / "new.tvk"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

TEST(Diff, AnNcduExportComparesWithASave) {
    Scans s;
    const Result exported =
        stest::Run({TALVEK_NCDU, "-0", "-o", s.io / "old.json", s.oldTree.root()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Result fromSave = Cli({"--diff", s.io / "old.tvk", s.io / "new.tvk"});
    const Result fromExport = Cli({"--diff", s.io / "old.json", s.io / "new.tvk"});
    EXPECT_EQ(fromExport.status, 0) << fromExport.err;
    EXPECT_EQ(fromExport.out, fromSave.out);
}

// Two trees of real data and holes, each saved counting apparent sizes and counting on disk.
struct MixedScans {
    test::TempTree io, oldTree, newTree;
    MixedScans() {
        stest::Spit(oldTree / "data", std::string(100 * 1024, 'o'));
        oldTree.File("a/hole", 1 << 20);
        newTree.File("a/hole", 4 << 20);
        stest::Spit(newTree / "a/data", std::string(300 * 1024, 'n'));
        stest::Spit(newTree / "data", std::string(50 * 1024, 'n'));
        for (const char* side : {"old", "new"}) {
            const std::string root = (side[0] == 'o' ? oldTree : newTree).root();
            EXPECT_EQ(Cli({"--save", io / (side + std::string(".tvk")), root}).status, 0);
            EXPECT_EQ(Cli({"--disk-usage", "--save", io / (side + std::string("-disk.tvk")), root})
                          .status,
                      0);
        }
    }
    Result Diff(const std::string& oldName, const std::string& newName) {
        return Cli({"--all", "--diff", io / oldName, io / newName});
    }
};

// Saves counted in different measures compare in the new one's, which the old save carries as
// its second measure: the rows are those of two saves counted alike, and a line says so.
TEST(Diff, DifferentMeasuresCompareInTheNewScans) {
    MixedScans s;
    for (const bool disk : {true, false}) {
        SCOPED_TRACE(disk ? "new on disk" : "new apparent");
        const std::string newName = disk ? "new-disk.tvk" : "new.tvk";
        const Result alike = s.Diff(disk ? "old-disk.tvk" : "old.tvk", newName);
        const Result mixed = s.Diff(disk ? "old.tvk" : "old-disk.tvk", newName);
        EXPECT_EQ(mixed.status, 0) << mixed.err;
        EXPECT_EQ(mixed.out, alike.out);
        EXPECT_NE(mixed.out,
                  s.Diff(disk ? "old.tvk" : "old-disk.tvk", disk ? "new.tvk" : "new-disk.tvk").out);
        const std::string line = disk ? "Compared on disk: the old scan's second measure\n"
                                      : "Compared apparent sizes: the old scan's second measure\n";
        EXPECT_NE(mixed.err.find(line), std::string::npos) << mixed.err;
        EXPECT_EQ(alike.err.find("Compared "), std::string::npos) << alike.err;
        // The change line is in the new measure too.
        EXPECT_EQ(mixed.err.substr(mixed.err.find("Change:")),
                  alike.err.substr(alike.err.find("Change:")));
    }
    EXPECT_NE(s.Diff("old-disk.tvk", "new-disk.tvk").err.find("\nSizes: on disk\n"),
              std::string::npos);
    // An ncdu export carries both measures ("asize" and "dsize").
    ASSERT_EQ(stest::Run({TALVEK_NCDU, "-0", "-o", s.io / "old.json", s.oldTree.root()}).status, 0);
    EXPECT_EQ(s.Diff("old.json", "new-disk.tvk").out, s.Diff("old-disk.tvk", "new-disk.tvk").out);
}

// A save with apparent sizes only cannot be compared with one counted on disk.
TEST(Diff, AnOldSideWithoutTheNewMeasureExitsTwo) {
    MixedScans s;
    stest::Spit(s.io / "one.tvk", stest::SaveWithOneMeasure());
    const Result refused = s.Diff("one.tvk", "new-disk.tvk");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "talvek-cli: " + (s.io / "one.tvk") +
                               ": its sizes are apparent sizes only, the new scan's on disk: the "
                               "two cannot be compared\n");
    EXPECT_EQ(s.Diff("one.tvk", "new.tvk").status, 0);
}

TEST(Diff, AnUnreadableSideExitsTwo) {
    Scans s;
    stest::Spit(s.io / "bad", "[1,2,{},[");
    const Result r = Cli({"--diff", s.io / "old.tvk", s.io / "bad"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(s.io / "bad"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace talvek
