// --export-ncdu: ncdu and gdu read the export and find what they find on the live tree.

#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace talvek {
namespace {

using stest::Cli;
using stest::MakeSample;
using stest::Result;

TEST(NcduExport, NcduAndGduReadTheTreeFromIt) {
    test::TempTree t, io;
    MakeSample(t);
    const Result plain = Cli({"--all", t.root()});
    const Result run = Cli({"--all", "--export-ncdu", io / "x.json", t.root()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out) << "the rows are the scan's";

    // TALVEK opens its export, and ncdu's re-export of it, with the scan's rows.
    EXPECT_EQ(Cli({"--all", "--open", io / "x.json"}).out, plain.out);
    const Result again = stest::Run({TALVEK_NCDU, "-0", "-f", io / "x.json", "-o", io / "y.json"});
    ASSERT_EQ(again.status, 0) << again.err;
    const Result reopened = Cli({"--all", "--open", io / "y.json"});
    EXPECT_EQ(reopened.status, 0) << reopened.err;
    EXPECT_EQ(reopened.out, plain.out);

    // gdu's totals, apparent and on disk, from the tree, from the export and from ncdu's
    // re-export of it (so ncdu kept the disk sizes and links too).
    const std::string root = t.root().substr(0, t.root().size() - 1);
    for (const bool apparent : {false, true}) {
        std::vector<std::string> live = {TALVEK_GDU, "-n", "-p", "-s", "--no-prefix"};
        if (apparent) live.push_back("-a");
        const Result a = stest::Run([&] {
            auto v = live;
            v.push_back(root);
            return v;
        }());
        EXPECT_NE(a.out, "");
        for (const char* file : {"x.json", "y.json"}) {
            std::vector<std::string> fromFile = live;
            fromFile.insert(fromFile.end(), {"-f", io / file});
            const Result b = stest::Run(fromFile);
            EXPECT_EQ(b.status, 0) << b.err;
            EXPECT_EQ(b.out, a.out) << file << ", apparent: " << apparent;
        }
    }
}

TEST(NcduExport, ToStandardOutputInsteadOfTheRows) {
    test::TempTree t;
    MakeSample(t);
    const Result r = Cli({"--export-ncdu", "-", t.root()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(R"([1,2,{"progname":"talvek")")) << r.out.substr(0, 80);
    EXPECT_EQ(Cli({"--all", "--open", "-"}, r.out).out, Cli({"--all", t.root()}).out);
}

// A relative directory is scanned, and exported, as the absolute path it names.
TEST(NcduExport, ARelativeDirectoryIsExportedByItsAbsolutePath) {
    test::TempTree io;
    io.File("tree/a/f", 5000);
    const Result r =
        stest::Run({TALVEK_CLI, "--export-ncdu", io / "x.json", "tree"}, {}, io.root());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = stest::Slurp(io / "x.json");
    EXPECT_NE(json.find("[{\"name\":\"" + io / "tree\""), std::string::npos) << json;
    EXPECT_EQ(Cli({"--all", "--open", io / "x.json"}).out, Cli({"--all", io / "tree"}).out);
}

}  // namespace
}  // namespace talvek
