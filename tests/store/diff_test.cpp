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
