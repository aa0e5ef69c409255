// Rescanning one directory of a finished scan, on a real temporary tree changed in between.

#include "scan/rescan.h"
#include "scan/walk.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvek {
namespace {

using test::TempTree;
using Records = std::map<std::string, std::pair<int64_t, int64_t>>;

Records RecordsOf(const ScanState& s) {
    Records out;
    for (size_t i = 0; i < s.Dirs.size(); ++i)
        out[s.Dirs.path(i)] = {s.Dirs.at(i).rootsize, s.Dirs.at(i).dirsize};
    return out;
}

void Scan(ScanState& s, const std::string& root, unsigned threads) {
    s.ScanRoot = root;
    s.TotalBytes = 0;
    s.Dirs.Clear();
    Walk(s, root, threads, [] {});
}

DirList::PathId PathIdOf(const ScanState& s, const std::string& path) {
    for (size_t i = 0; i < s.Dirs.size(); ++i)
        if (s.Dirs.path(i) == path) return s.Dirs.at(i).path;
    ADD_FAILURE() << path;
    return DirList::kNoPath;
}

class Rescanning : public ::testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override {
        t.File("a.bin", 1000);
        t.File("a/f", 200);
        t.File("a/b/f", 30);
        t.File("a/b/c/f", 4);
        t.Dir("a/b/c/d");
        t.File("z/f", 5000);
        Scan(state, t.root(), GetParam());
    }
    // The records a fresh scan gives now, to compare with the spliced ones.
    Records Fresh(int64_t* total = nullptr) {
        ScanState s;
        Scan(s, t.root(), GetParam());
        if (total) *total = s.TotalBytes;
        return RecordsOf(s);
    }
    void ExpectAsFreshScan() {
        int64_t total = 0;
        EXPECT_EQ(RecordsOf(state), Fresh(&total));
        EXPECT_EQ(state.TotalBytes, total);
    }

    TempTree t;
    ScanState state;
};

TEST_P(Rescanning, ChangesBelowTheDirectoryReachEveryAncestorAndTheTotal) {
    const size_t before = state.Dirs.size();
    t.File("a/b/new", 7000);    // grows a/b, a and the root
    t.File("a/b/c/d/e/g", 11);  // a new subtree
    std::remove((t / "a/b/c/f").c_str());
    const RescanResult r = Rescan(state, PathIdOf(state, t / "a/b/"), GetParam(), [] {});
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.gone);
    EXPECT_EQ(r.delta, 7000 + 11 - 4);
    EXPECT_EQ(state.Dirs.size(), before + 1);
    ExpectAsFreshScan();
    // A second rescan of a spliced directory works on the new path ids.
    t.File("a/b/c/more", 9);
    EXPECT_EQ(Rescan(state, PathIdOf(state, t / "a/b/c/"), GetParam(), [] {}).delta, 9);
    ExpectAsFreshScan();
}

TEST_P(Rescanning, RootAndGoneDirectories) {
    t.File("z/g", 1);
    EXPECT_EQ(Rescan(state, PathIdOf(state, t.root()), GetParam(), [] {}).delta, 1);
    ExpectAsFreshScan();

    // A deleted directory loses its records, its ancestors its size.
    std::remove((t / "a/b/c/d").c_str());
    const RescanResult gone = Rescan(state, PathIdOf(state, t / "a/b/c/d/"), GetParam(), [] {});
    EXPECT_TRUE(gone.gone);
    EXPECT_EQ(gone.delta, 0);
    ExpectAsFreshScan();
    std::remove((t / "z/f").c_str());
    std::remove((t / "z/g").c_str());
    std::remove((t / "z").c_str());
    EXPECT_EQ(Rescan(state, PathIdOf(state, t / "z/"), GetParam(), [] {}).delta, -5001);
    ExpectAsFreshScan();
}

TEST_P(Rescanning, UnknownPathsAndAStopChangeNothing) {
    const Records before = RecordsOf(state);
    const int64_t total = state.TotalBytes;
    EXPECT_FALSE(Rescan(state, DirList::PathId{100000}, GetParam(), [] {}).found);
    // A path without a record of its own (left over from an earlier splice).
    const auto stale = PathIdOf(state, t / "a/b/");
    t.File("a/b/x", 1);
    Rescan(state, stale, GetParam(), [] {});
    EXPECT_FALSE(Rescan(state, stale, GetParam(), [] {}).found);
    std::remove((t / "a/b/x").c_str());
    Rescan(state, PathIdOf(state, t / "a/b/"), GetParam(), [] {});
    EXPECT_EQ(RecordsOf(state), before);
    EXPECT_EQ(state.TotalBytes, total);

    t.File("a/y", 5);
    state.StopRequested = true;
    const RescanResult r = Rescan(state, PathIdOf(state, t / "a/"), GetParam(), [] {});
    state.StopRequested = false;
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(RecordsOf(state), before);
}

INSTANTIATE_TEST_SUITE_P(Threads, Rescanning, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace talvek

namespace talvek {
namespace {

// A rescan counts as the scan did (here on disk, with an exclusion), and keeps the other
// measure of every record and the total right too.
TEST(RescanWithWalkOptions, BothMeasuresAsAFreshScanWithTheSameOptions) {
    TempTree t;
    t.File("a/sparse", 1 << 20);
    t.File("a/b/f", 30);
    WalkOptions options;
    options.diskUsage = true;
    options.excludes = {"*.skip"};
    auto scan = [&](ScanState& s) {
        s.Options = options;
        Scan(s, t.root(), 1);
    };
    ScanState state;
    scan(state);
    std::ofstream(t / "a/b/data", std::ios::binary) << std::string(50000, 'x');
    t.File("a/b/big.skip", 1 << 30);
    Rescan(state, PathIdOf(state, t / "a/b/"), 2, [] {});
    ScanState fresh;
    scan(fresh);
    auto all = [](const ScanState& s) {
        std::map<std::string, std::vector<int64_t>> out;
        for (size_t i = 0; i < s.Dirs.size(); ++i) {
            const DirList::Slot& x = s.Dirs.at(i);
            out[s.Dirs.path(i)] = {x.rootsize, x.dirsize, x.rootOther, x.dirOther};
        }
        return out;
    };
    EXPECT_EQ(all(state), all(fresh));
    EXPECT_EQ(state.TotalBytes, fresh.TotalBytes);
    EXPECT_EQ(state.TotalOtherBytes, fresh.TotalOtherBytes);
    EXPECT_GE(state.TotalBytes, 50000);
    EXPECT_LT(state.TotalBytes, 1 << 20);  // neither the sparse file's nor the excluded one's
}

}  // namespace
}  // namespace talvek
