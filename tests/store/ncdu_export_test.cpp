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

    // gdu's totals, apparent and on disk, from the export and from the tree.
    const std::string root = t.root().substr(0, t.root().size() - 1);
    for (const bool apparent : {false, true}) {
        std::vector<std::string> live = {TALVEK_GDU, "-n", "-p", "-s", "--no-prefix"};
        if (apparent) live.push_back("-a");
        std::vector<std::string> fromFile = live;
        live.push_back(root);
        fromFile.insert(fromFile.end(), {"-f", io / "x.json"});
        const Result a = stest::Run(live), b = stest::Run(fromFile);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_NE(a.out, "");
        EXPECT_EQ(b.out, a.out) << "apparent: " << apparent;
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
