// The largest files, kinds and ages through a save and an export: --save then --open lists what
// the live scan listed; ncdu's exports (which list every file) give the live scan's numbers; a
// save made before the sections says so; --diff lists what grew.

#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace talvek {
namespace {

using stest::Cli;
using stest::Result;

// Sets both the access and the modification time, in whole seconds, and dates a symbolic link
// itself rather than its target. A failed ASSERT here leaves only this helper; the calling test
// runs on with the failure recorded.
void Dated(const test::TempTree& t, const std::string& rel, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (t / rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
}

// The sample tree with kinds and times of several classes.
void MakeTree(const test::TempTree& t) {
    stest::MakeSample(t);
    t.File("media/clip.MP4", 9 << 20);
    t.File("media/pic.png", 200000);
    t.File("media/old.tar.gz", 70000);
    t.File("media/notes.", 3000);
    // Dates come after all the writes, since writing a file sets its modification time to now.
    // This one is a fixed time in 2001; the next two are counted from now, 40 days back and 10
    // days ahead, so their ages stay the same whenever the test runs.
    Dated(t, "media/old.tar.gz", 1'000'000'000);
    Dated(t, "media/pic.png", time(nullptr) - 40 * 86400);
    Dated(t, "media/notes.", time(nullptr) + 86400 * 10);
}

// Tests branch on the first element, so both "--kinds" rows take the same path there. 1000 is as
// many files as a tally keeps.
const std::vector<std::vector<std::string>> kListings = {
    {"--files", "5"}, {"--files", "1000"}, {"--kinds"}, {"--kinds", "--groups"}, {"--ages"}};

// Takes its first list by value and appends to that copy, so the shared kListings stays as it is
// for the next test.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FileSections, SaveThenOpenListsWhatTheScanListed) {
    test::TempTree t, io;
    MakeTree(t);
    for (const char* threads : {"1", "8"}) {
        const std::string save = io / (std::string("s") + threads + ".tvk");
        const Result saved = Cli({"--threads", threads, "--disk-usage", "--save", save, t.root()});
        ASSERT_EQ(saved.status, 0) << saved.err;
        // The rows of a save are as they were.
        EXPECT_EQ(saved.out, Cli({"--threads", threads, "--disk-usage", t.root()}).out);
        for (const auto& listing : kListings) {
            SCOPED_TRACE(testing::PrintToString(listing) + " threads " + threads);
            // The live scan names no thread count, so saves made with 1 and with 8 threads must
            // both match the same listing. Opening passes no --disk-usage either: the measure has
            // to come from the save.
            const Result live = Cli(With(listing, {"--disk-usage", t.root()}));
            const Result opened = Cli(With(listing, {"--open", save}));
            EXPECT_EQ(live.status, 0) << live.err;
            EXPECT_EQ(opened.status, 0) << opened.err;
            // Without this, two empty listings would count as equal.
            EXPECT_FALSE(live.out.empty());
            EXPECT_EQ(opened.out, live.out);
        }
    }
}

TEST(FileSections, ASaveWithoutThemSaysSoAndExitsTwo) {
    test::TempTree io;
    stest::Spit(io / "old.tvk", stest::SaveWithOneMeasure());
    for (const auto& listing : kListings) {
        const Result r = Cli(With(listing, {"--open", io / "old.tvk"}));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("holds no largest files, kinds or ages"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The same save still opens for its directory rows; only the listings above are refused.
    EXPECT_EQ(Cli({"--all", "--open", io / "old.tvk"}).status, 0);
}

TEST(FileSections, ExportsGiveTheLiveScansNumbers) {
    test::TempTree t, io;
    MakeTree(t);
    // Drops the trailing separator of the root for ncdu.
    const std::string root = t.root().substr(0, t.root().size() - 1);
    ASSERT_EQ(stest::Run({TALVEK_NCDU, "-0", "-e", "-o", io / "ncdu.json", root}).status, 0);
    ASSERT_EQ(Cli({"--export-ncdu", io / "own.json", t.root()}).status, 0);
    for (const auto& listing : kListings) {
        SCOPED_TRACE(testing::PrintToString(listing));
        const Result live = Cli(With(listing, {t.root()}));
        EXPECT_EQ(Cli(With(listing, {"--open", io / "ncdu.json"})).out, live.out);
        // Without times (our export, like ncdu without -e): kinds alike, no ages.
        const Result own = Cli(With(listing, {"--open", io / "own.json"}));
        if (listing[0] == "--kinds") {
            EXPECT_EQ(own.out, live.out);
        }
        if (listing[0] == "--ages") {
            EXPECT_EQ(own.status, 2);
            EXPECT_NE(own.err.find("no modification times"), std::string::npos) << own.err;
        }
    }
}

TEST(FileSections, DiffListsWhatGrew) {
    test::TempTree t, io;
    MakeTree(t);
    ASSERT_EQ(Cli({"--save", io / "old.tvk", t.root()}).status, 0);
    // Grows by 100000 bytes, 97.66 KB, which the listings show as +97 KB.
    t.File("media/pic.png", 300000);
    t.File("media/new.mkv", 5 << 20);
    t.File("a/b/c/z", 10);  // shrank: not listed
    ASSERT_EQ(Cli({"--save", io / "new.tvk", t.root()}).status, 0);
    const Result files = Cli({"--files", "100", "--diff", io / "old.tvk", io / "new.tvk"});
    EXPECT_EQ(files.status, 0) << files.err;
    // 5 << 20 bytes are 5120 KB, the largest growth, so this line must come first.
    const std::string newLine = "+5120 KB  (new)  ";
    ASSERT_TRUE(files.out.starts_with(newLine)) << files.out;
    EXPECT_NE(files.out.find(t.root() + "media/new.mkv\n"), std::string::npos) << files.out;
    EXPECT_NE(files.out.find("\n  +97 KB  grew   "), std::string::npos) << files.out;
    EXPECT_EQ(files.out.find("a/b/c/z"), std::string::npos) << files.out;
    const Result kinds = Cli({"--kinds", "--diff", io / "old.tvk", io / "new.tvk"});
    // The second column is the change in the number of files: one .mkv came, while the .png was
    // only rewritten. Kinds that shrank are listed too, unlike files, so the smaller z, which has
    // no extension, shows under (none). Rows run from the largest growth down to the largest loss.
    EXPECT_EQ(kinds.out, "+5120 KB  +1  .mkv\n  +97 KB  +0  .png\n-4999 KB  +0  (none)\n");
    // Ages cannot be compared, even between two saves that each hold them.
    EXPECT_EQ(Cli({"--ages", "--diff", io / "old.tvk", io / "new.tvk"}).status, 2);
}

}  // namespace
}  // namespace talvek
