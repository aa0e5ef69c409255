// Opened scans matched by their trees: names that repeat in one directory (as gdu writes names
// that are not UTF-8) become one directory, a scan compared with itself shows no change, and
// matching costs memory in proportion to the directories, however deep.

#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace talvek {
namespace {

using stest::Cli;
using stest::Result;

std::string Root(const test::TempTree& t) { return t.root().substr(0, t.root().size() - 1); }

TEST(DiffTree, NamesGduMakesAlikeBecomeOneDirectory) {
    test::TempTree t, io;
    t.File("bad\xff/f", 3000);
    t.Dir("bad\xff/x");
    t.File("bad\xfe/x/f", 5000);
    t.File("bad\xfe/y/f", 1024);
    ASSERT_EQ(stest::Run({TALVEK_GDU, "-n", "-p", "-o", io / "g.json", Root(t)}).status, 0);
    const Result r = Cli({"--all", "--open", io / "g.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bad = t.root() + "bad\xef\xbf\xbd/";
    EXPECT_EQ(r.out, "4 KB  4 KB " + bad + "x/\n" +    //
                         "2 KB  8 KB " + bad + "\n" +  //
                         "1 KB  1 KB " + bad + "y/\n" + "0 KB  8 KB " + t.root() + "\n");
    EXPECT_NE(r.err.find("\nMerged 2 directories named as another in the same directory (sizes "
                         "added)\nTotal bytes:9024  (0 MB )\n"),
              std::string::npos)
        << r.err;
}

// Whatever a file holds, compared with itself it shows no change.
TEST(DiffTree, AnyScanComparedWithItselfShowsNothing) {
    test::TempTree t, io;
    stest::MakeSample(t);
    t.File("bad\xfe/f", 20);  // beside "bad\xff": one name in gdu's export
    ASSERT_EQ(Cli({"--save", io / "s.tvk", t.root()}).status, 0);
    ASSERT_EQ(stest::Run({TALVEK_NCDU, "-0", "-o", io / "n.json", Root(t)}).status, 0);
    ASSERT_EQ(stest::Run({TALVEK_GDU, "-n", "-p", "-o", io / "g.json", Root(t)}).status, 0);
    stest::Spit(io / "twice.json",
                R"([1,2,{},[{"name":"/r"},[{"name":"a"},{"name":"f","asize":1}],)"
                R"([{"name":"a"},[{"name":"a"},{"name":"f","asize":2048}]],[{"name":"a"}]]])");
    for (const char* file : {"s.tvk", "n.json", "g.json", "twice.json"}) {
        SCOPED_TRACE(file);
        const Result r = Cli({"--diff", io / file, io / file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("\nChange:0  (0 MB )\n"), std::string::npos) << r.err;
    }
}

// Equal changes list by path, byte by byte, as whole paths compare: a name that is a prefix of
// another, bytes below and above the separator's, a byte that is not ASCII.
TEST(DiffTree, EqualChangesListInTheOrderOfTheirPaths) {
    test::TempTree io, oldTree, newTree;
    const std::vector<std::string> names = {"a",   "a-b", "a b", "ab",  "a\xff", "a/x",
                                            "a/y", "B",   "a0",  "a.c", "a-b/z"};
    for (const std::string& n : names) {
        oldTree.Dir(n);
        newTree.File(n + "/f", 2048);
    }
    ASSERT_EQ(Cli({"--save", io / "old.tvk", oldTree.root()}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "new.tvk", newTree.root()}).status, 0);
    const Result r = Cli({"--diff", io / "old.tvk", io / "new.tvk"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each directory's own files grew by 2 KB; the trees above grew by more and come first.
    std::vector<std::string> leaves;
    for (const std::string& n : names)
        if (n != "a" && n != "a-b") leaves.push_back(newTree.root() + n + "/");
    std::sort(leaves.begin(), leaves.end());
    std::string expected;
    for (const std::string& p : leaves) expected += "+2 KB   +2 KB " + p + "\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

// A chain 30,000 directories deep: whole paths as keys would take about 1 GB; the trees match
// within a small address space. (The files grow smaller with depth, so that the largest files
// an opened export keeps are shallow ones.)
TEST(DiffTree, ADeepChainComparesInLittleMemory) {
    test::TempTree io;
    auto chain = [](bool extra) {
        std::string j = R"([1,2,{},[{"name":"/r"},{"name":"f","asize":100})";
        if (extra) j += R"(,[{"name":"new"},{"name":"f","asize":4096}])";
        for (int i = 0; i < 30000; ++i)
            j += R"(,[{"name":"d)" + std::to_string(i % 10) + R"("},{"name":"f","asize":)" +
                 std::to_string(60000 - i) + "}";
        return j + std::string(30000, ']') + "]]";
    };
    stest::Spit(io / "old.json", chain(false));
    stest::Spit(io / "new.json", chain(true));
    const std::string limit =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        "";  // sanitizers reserve far more address space than this
#else
        "ulimit -v 262144 && ";
#endif
    const Result r = stest::Run({"/bin/sh", "-c", limit + "exec \"$0\" --diff \"$1\" \"$2\"",
                                 TALVEK_CLI, io / "old.json", io / "new.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, " 0 KB  +4 KB /r/\n+4 KB  +4 KB /r/new/ (new)\n");
    EXPECT_EQ(Cli({"--diff", io / "new.json", io / "new.json"}).out, "");
}

}  // namespace
}  // namespace talvek
