// --save and --open: a saved scan shows what the scan showed, and bad files are refused whole.

#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>

namespace talvek {
namespace {

using stest::Cli;
using stest::MakeSample;
using stest::Result;

TEST(SaveOpen, EveryViewOfTheOpenedScanMatchesTheScan) {
    test::TempTree t, io;
    MakeSample(t);
    const std::vector<std::vector<std::string>> views = {{},
                                                         {"--all"},
                                                         {"--tree"},
                                                         {"--tree", "--all"},
                                                         {"--gr", "2", "--less", "4"},
                                                         {"--threads", "1", "--all"}};
    for (const auto& view : views) {
        std::vector<std::string> save = view, open = view;
        save.insert(save.end(), {"--save", io / "s.tvk", t.root()});
        // The threads option only applies to a walk.
        if (open.size() > 1 && open[0] == "--threads") open.erase(open.begin(), open.begin() + 2);
        open.insert(open.end(), {"--open", io / "s.tvk"});
        const Result live = Cli(save), opened = Cli(open);
        SCOPED_TRACE(testing::PrintToString(view));
        EXPECT_EQ(live.status, 0) << live.err;
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_NE(live.out, "");
        EXPECT_EQ(opened.out, live.out);
        EXPECT_EQ(opened.err, live.err);
    }
}

// Every record in both measures, and the totals.
std::string Records(const store::SaveHeader& h, const DirList& dirs, bool swapMeasures = false) {
    std::string all = std::to_string(swapMeasures ? h.totalOtherBytes : h.totalBytes) + " " +
                      std::to_string(swapMeasures ? h.totalBytes : h.totalOtherBytes) + "\n";
    for (size_t i = 0; i < dirs.size(); ++i) {
        const DirList::Slot& s = dirs.at(i);
        const int64_t sizes[] = {s.rootsize, s.dirsize, s.rootOther, s.dirOther};
        all += dirs.path(i);
        for (int k = 0; k < 4; ++k)
            all += " " + std::to_string(sizes[swapMeasures ? (k + 2) % 4 : k]);
        all += "\n";
    }
    return all;
}

// With the accounting options the opened scan shows what the scan showed (its "Sizes:" line
// among the protocol), and keeps the other measure and the options themselves.
TEST(SaveOpen, WalkOptionsAndBothMeasuresSurviveTheRoundTrip) {
    test::TempTree t, io;
    MakeSample(t);
    t.File("sparse/hole", 64 << 20);
    stest::Spit(t / "sparse/data", std::string(40000, 'd'));
    const std::vector<std::vector<std::string>> options = {
        {"--disk-usage"},
        {"--links-once"},
        {"--exclude", "x", "--exclude", "sparse"},
        {"--disk-usage", "--links-once", "-x"}};
    for (const auto& option : options) {
        SCOPED_TRACE(testing::PrintToString(option));
        std::vector<std::string> save = option;
        save.insert(save.end(), {"--all", "--save", io / "s.tvk", t.root()});
        const Result live = Cli(save), opened = Cli({"--all", "--open", io / "s.tvk"});
        EXPECT_EQ(live.status, 0) << live.err;
        EXPECT_NE(live.err.find("\nSizes: "), std::string::npos) << live.err;
        EXPECT_EQ(opened.out, live.out);
        EXPECT_EQ(opened.err, live.err);
        store::SaveHeader h;
        DirList dirs;
        ASSERT_EQ(store::OpenScan(io / "s.tvk", h, dirs), "");
        auto has = [&option](const char* o) { return std::ranges::count(option, o) == 1; };
        EXPECT_EQ(h.options.diskUsage, has("--disk-usage"));
        EXPECT_EQ(h.options.linksOnce, has("--links-once"));
        EXPECT_EQ(h.options.oneFileSystem, has("-x"));
        const std::vector<std::string> none, excludes = {"x", "sparse"};
        EXPECT_EQ(h.options.excludes, option[0] == "--exclude" ? excludes : none);
    }
    // A save counted on disk holds the apparent sizes as its other measure, and the other way
    // round: each is the other's mirror, record by record, totals included.
    ASSERT_EQ(Cli({"--save", io / "apparent.tvk", t.root()}).status, 0);
    ASSERT_EQ(Cli({"--disk-usage", "--save", io / "disk.tvk", t.root()}).status, 0);
    store::SaveHeader ha, hd;
    DirList apparent, disk;
    ASSERT_EQ(store::OpenScan(io / "apparent.tvk", ha, apparent), "");
    ASSERT_EQ(store::OpenScan(io / "disk.tvk", hd, disk), "");
    EXPECT_EQ(Records(hd, disk, true), Records(ha, apparent));
    EXPECT_GT(ha.totalBytes, hd.totalBytes + (32 << 20)) << "the hole counts on disk";
}

// A save made before the options were recorded: one pair of sizes, no options, no other
// total. It opens as a plain scan counted in apparent sizes.
TEST(SaveOpen, SavesWithoutTheOptionsStillOpen) {
    test::TempTree io;
    stest::Spit(io / "old.tvk", stest::SaveWithOneMeasure());
    store::SaveHeader h;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(io / "old.tvk", h, dirs), "");
    EXPECT_FALSE(h.options.Any());
    EXPECT_EQ(Records(h, dirs), "15 0\n/r/ 10 15 0 0\n/r/a/ 5 5 0 0\n");
    const Result opened = Cli({"--open", io / "old.tvk"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_NE(opened.out.find("/r/a/"), std::string::npos) << opened.out;
}

TEST(SaveOpen, SaveToStandardOutputInsteadOfTheRows) {
    test::TempTree t;
    MakeSample(t);
    const Result live = Cli({"--all", t.root()});
    const Result saved = Cli({"--all", "--save", "-", t.root()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out.find(live.out), std::string::npos) << "rows went to standard output";
    const Result opened = Cli({"--all", "--open", "-"}, saved.out);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, live.out);
    EXPECT_EQ(opened.err, saved.err);
}

// Every prefix and every single-bit change of a real save is refused with a message and leaves no
// records behind, unless the change is one the decoder may ignore (zstd's unused header bit) and
// the very same scan comes out.
TEST(SaveOpen, TruncatedAndFlippedSavesAreRefused) {
    test::TempTree t, io;
    MakeSample(t);
    ASSERT_EQ(Cli({"--save", io / "s.tvk", t.root()}).status, 0);
    const std::string good = stest::Slurp(io / "s.tvk");
    ASSERT_GT(good.size(), 20u);
    auto records = [](const DirList& dirs) {
        std::string all;
        for (size_t i = 0; i < dirs.size(); ++i)
            all += dirs.path(i) + std::to_string(dirs.at(i).rootsize) + "/" +
                   std::to_string(dirs.at(i).dirsize) + "\n";
        return all;
    };
    store::SaveHeader goodHeader;
    DirList goodDirs;
    ASSERT_EQ(store::OpenScan(io / "s.tvk", goodHeader, goodDirs), "");
    auto refused = [&](const std::string& bytes) {
        stest::Spit(io / "bad", bytes);
        store::SaveHeader h;
        DirList dirs;
        const std::string error = store::OpenScan(io / "bad", h, dirs);
        if (error.empty()) return h.lines == goodHeader.lines && records(dirs) == records(goodDirs);
        return dirs.empty();
    };
    for (size_t n = 0; n < good.size(); ++n) {
        stest::Spit(io / "cut", good.substr(0, n));
        store::SaveHeader h;
        DirList dirs;
        EXPECT_NE(store::OpenScan(io / "cut", h, dirs), "") << n;
        EXPECT_TRUE(dirs.empty()) << n;
    }
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string bytes = good;
            bytes[i] = static_cast<char>(bytes[i] ^ (1 << bit));
            EXPECT_TRUE(refused(bytes)) << "byte " << i << " bit " << bit;
        }
    EXPECT_TRUE(refused(good + good)) << "a second save after the first";
}

TEST(SaveOpen, BadFilesExitTwoWithTheReason) {
    test::TempTree io;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"text", "hello\n", "neither a TALVEK save, an ncdu JSON export nor a file list"},
        {"newer", std::string("TALVEK save\n\x02", 13), "format version 2"},
        {"gzip cut", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8), "ends too early"},
        {"json", "[1,2,{}", "invalid JSON"},
        {"json shape", "[1,2,{},{}]", "not as ncdu writes it"},
        {"ncdu major", "[2,0,{},[{\"name\":\"/x\"}]]", "major version 2"},
    };
    for (const auto& c : cases) {
        stest::Spit(io / c.name, c.bytes);
        const Result r = Cli({"--open", io / c.name});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    }
    const Result missing = Cli({"--open", io / "none"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace talvek
