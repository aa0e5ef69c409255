// --open of the JSON exports ncdu and gdu write: the rows of a scan of the same tree.

#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace talvek {
namespace {

using stest::Cli;
using stest::MakeSample;
using stest::Result;

// Equal lines are kept, so a row that is missing or doubled still makes two outputs differ.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The root without its trailing slash: "/tmp/t/" becomes "/tmp/t".
std::string Root(const test::TempTree& t) { return t.root().substr(0, t.root().size() - 1); }

TEST(NcduOpen, NcduExportGivesTheScansRows) {
    test::TempTree t, io;
    MakeSample(t);
    const Result exported = stest::Run({TALVEK_NCDU, "-0", "-o", io / "x.json", Root(t)});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // With -c the packers write to standard output and leave x.json in place, so the same export
    // is there in three forms.
    stest::Spit(io / "x.json.gz", stest::Run({"/bin/gzip", "-c", io / "x.json"}).out);
    stest::Spit(io / "x.json.zst", stest::Run({"/usr/bin/zstd", "-c", io / "x.json"}).out);
    // The live scan runs once per view, and its rows are the measure for all three files.
    for (const std::vector<std::string>& view : std::vector<std::vector<std::string>>{
             {}, {"--all"}, {"--tree", "--all"}, {"--gr", "2", "--less", "4"}}) {
        std::vector<std::string> scan = view;
        scan.push_back(t.root());
        const Result live = Cli(scan);
        for (const char* file : {"x.json", "x.json.gz", "x.json.zst"}) {
            SCOPED_TRACE(testing::PrintToString(view) + " " + file);
            std::vector<std::string> open = view;
            open.insert(open.end(), {"--open", io / file});
            const Result opened = Cli(open);
            EXPECT_EQ(opened.status, 0) << opened.err;
            EXPECT_EQ(opened.out, live.out);
            // The root is reported with its trailing slash, although ncdu was given the path
            // without one.
            EXPECT_NE(opened.err.find("\n" + t.root() + "\n"), std::string::npos) << opened.err;
            EXPECT_NE(opened.err.find("\nTotal bytes:"), std::string::npos) << opened.err;
        }
    }
    // From standard input too.
    const Result piped = Cli({"--all", "--open", "-"}, stest::Slurp(io / "x.json.gz"));
    // The piped bytes are the gzip form, so the compression has to be recognised without a file
    // name to go by.
    EXPECT_EQ(piped.out, Cli({"--all", t.root()}).out);
}

// gdu lists a directory's entries by size, so equal rows may come in another order.
TEST(NcduOpen, GduExportGivesTheScansRows) {
    test::TempTree t, io;
    MakeSample(t);
    const Result exported = stest::Run({TALVEK_GDU, "-n", "-p", "-o", io / "x.json", Root(t)});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Result opened = Cli({"--all", "--open", io / "x.json"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    // gdu writes the name that is not UTF-8 with a replacement character.
    std::string live = Cli({"--all", t.root()}).out;
    // Swaps the four bytes of "bad\xff" for "bad" and the three bytes of U+FFFD. If the sample had
    // no such name, find would give npos and replace would throw, so the test cannot pass without
    // this case.
    live.replace(live.find("bad\xff"), 4, "bad\xef\xbf\xbd");
    EXPECT_EQ(SortedLines(opened.out), SortedLines(live));
}

// An array is a directory whose first object describes it; a bare object is an entry in it. Only f
// has a size, so /r/ shows 2048 / 1024 = 2 KB. The excluded k still gets a row of zero though it
// is a bare object, and it comes before locked, which the export lists first. The read error turns
// the exit status to 1, yet rows and total are still printed.
TEST(NcduOpen, AReadErrorBecomesAnErrorLine) {
    test::TempTree io;
    stest::Spit(io / "x.json",
                R"([1,2,{"timestamp":0},[{"name":"/r"},{"name":"f","asize":2048},)"
                R"([{"name":"locked","read_error":true}],{"name":"k","excluded":"kernfs"}]])");
    const Result r = Cli({"--all", "--open", io / "x.json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "2 KB  2 KB /r/\n0 KB  0 KB /r/k/\n0 KB  0 KB /r/locked/\n");
    EXPECT_NE(r.err.find("\nError: (read error) /r/locked/\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nTotal bytes:2048  (0 MB )\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace talvek
