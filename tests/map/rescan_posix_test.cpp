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

#include "tests/support/temp_tree.h"

#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace talvek {
namespace {

using Everything = std::map<std::string, std::vector<int64_t>>;

// Both measures of every record, the totals, and the error lines after the first (the date).
Everything EverythingOf(const ScanState& s) {
    Everything out;
    for (size_t i = 0; i < s.Dirs.size(); ++i) {
        const DirList::Slot& x = s.Dirs.at(i);
        out[s.Dirs.path(i)] = {x.rootsize, x.dirsize, x.rootOther, x.dirOther};
    }
    out["(totals)"] = {s.TotalBytes, s.TotalOtherBytes};
    return out;
}

void ScanWith(ScanState& s, const std::string& root, const WalkOptions& options, unsigned threads) {
    s.Options = options;
    Scan(s, root, threads);
}

std::optional<DirList::PathId> FindPathId(const ScanState& s, const std::string& path) {
    for (size_t i = 0; i < s.Dirs.size(); ++i)
        if (s.Dirs.path(i) == path) return s.Dirs.at(i).path;
    return std::nullopt;
}

// What differs between the state after rescanning `dirs` in turn and a fresh scan; empty when
// nothing does.
std::string RescansAgainstFresh(const std::string& root, const WalkOptions& options,
                                unsigned threads, const std::vector<std::string>& dirs) {
    ScanState state;
    ScanWith(state, root, options, threads);
    for (const std::string& d : dirs) {
        const auto id = FindPathId(state, root + d);
        if (!id) return "no record of " + d;
        Rescan(state, *id, threads, [] {});
        ScanState fresh;
        ScanWith(fresh, root, options, threads);
        const Everything got = EverythingOf(state), want = EverythingOf(fresh);
        if (got == want) continue;
        std::string why = "after rescanning '" + d + "':";
        for (const auto& [path, v] : want) {
            const auto it = got.find(path);
            if (it == got.end() || it->second != v)
                why += " " + path + " " + (it == got.end() ? "missing" : "differs");
        }
        for (const auto& [path, v] : got)
            if (!want.count(path)) why += " " + path + " extra";
        return why;
    }
    return {};
}

void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

void HardLink(const test::TempTree& t, const std::string& from, const std::string& to) {
    if (const auto slash = to.rfind('/'); slash != std::string::npos) t.Dir(to.substr(0, slash));
    ASSERT_EQ(link((t / from).c_str(), (t / to).c_str()), 0) << std::strerror(errno);
}

class RescanAsTheScan : public ::testing::TestWithParam<unsigned> {};

// Path exclusions are matched below the scan root, not below the rescanned directory: a rescan
// of a directory above, at or below an excluded path lets none of its bytes back in.
TEST_P(RescanAsTheScan, PathExclusionsRelativeToTheScanRoot) {
    TempTree t;
    Written(t, "a/.git/objects/ab/cd", 6000);
    Written(t, "a/.git/HEAD", 20);
    Written(t, "a/src/.git/objects/x", 4000);
    Written(t, ".git/objects/y", 3000);  // the root's own: matched by the second pattern
    Written(t, "a/keep/objects/z", 10);  // not below a .git
    WalkOptions options;
    options.excludes = {"*/.git/objects", ".git/objects"};
    EXPECT_EQ(RescansAgainstFresh(t.root(), options, GetParam(),
                                  {"a/", "a/.git/", "a/src/", "a/src/.git/", "a/keep/", ""}),
              "");
}

// With hard links counted once, a rescan counts no file that the scan counted outside the
// rescanned directory, and still counts those it counted inside: the total stays.
TEST_P(RescanAsTheScan, HardLinksCountedOnceAcrossTheScan) {
    TempTree t;
    Written(t, "a/f", 7000);
    HardLink(t, "a/f", "b/g");  // across two directories: counted where first met
    Written(t, "c/d/h", 900);
    HardLink(t, "c/d/h", "c/e/h");  // both inside one rescanned directory
    HardLink(t, "c/d/h", "c/h");
    Written(t, "plain", 50);
    WalkOptions options;
    options.linksOnce = true;
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"a/", "b/", "a/", "c/", "c/d/", "c/e/", ""},
          std::vector<std::string>{"b/", "c/e/", "c/d/", "c/", "a/", "b/"}})
        EXPECT_EQ(RescansAgainstFresh(t.root(), options, GetParam(), order), "");
    // Both measures as well, on disk.
    options.diskUsage = true;
    EXPECT_EQ(RescansAgainstFresh(t.root(), options, GetParam(), {"b/", "a/", "c/d/"}), "");
}

// One file system: a mount point the scan left out stays out, rescanned itself or from above;
// without the option it is entered as the scan entered it.
TEST_P(RescanAsTheScan, TheScansFileSystemRule) {
    TempTree t;
    Written(t, "a/f", 100);
    t.Dir("a/m");
    const unsigned threads = GetParam();
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount("tmpfs", (t / "a/m").c_str(), "tmpfs", 0, "size=1m") != 0)
            return test::Skip(std::string("mounting tmpfs: ") + std::strerror(errno));
        Written(t, "a/m/inside", 5000);
        Written(t, "a/m/sub/deeper", 300);
        int failed = 0;
        for (const bool one : {true, false}) {
            WalkOptions options;
            options.oneFileSystem = one;
            const std::string why =
                RescansAgainstFresh(t.root(), options, threads, {"a/m/", "a/", "a/m/", ""});
            if (!why.empty()) {
                std::fprintf(stderr, "%s: %s\n", one ? "-x" : "without -x", why.c_str());
                ++failed;
            }
        }
        umount((t / "a/m").c_str());
        return failed;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

// A parent of the rescanned directory swapped for a link to a tree outside, again and again,
// while rescans run: no rescan ever puts the outside tree into the records; each finds the
// directory, or finds it gone (or not a directory) and drops it.
TEST_P(RescanAsTheScan, AParentSwappedForALinkIsNeverFollowed) {
    TempTree t, outside;
    Written(t, "p/q/f", 10);
    t.Dir("p/q/r");
    constexpr int64_t kOutside = int64_t{1} << 40;
    outside.File("q/huge", kOutside);  // the same names as inside, and more
    outside.File("q/r/outside_only/x", kOutside);
    const unsigned threads = GetParam();
    ScanState state;
    Scan(state, t.root(), threads);

    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const std::string p = t / "p", aside = t / "p.real";
        const std::string target = outside.root().substr(0, outside.root().size() - 1);
        while (!done.load()) {
            if (rename(p.c_str(), aside.c_str()) != 0) break;
            const bool linked = symlink(target.c_str(), p.c_str()) == 0;
            if (linked) swaps.fetch_add(1);
            if (linked && unlink(p.c_str()) != 0) break;
            if (rename(aside.c_str(), p.c_str()) != 0) break;
        }
    });
    int rescans = 0, gone = 0;
    for (int i = 0; i < 600 || swaps.load() < 20; ++i) {
        std::optional<DirList::PathId> q = FindPathId(state, t / "p/q/");
        if (!q) {  // dropped by a rescan that found it gone: scan again to have it back
            Scan(state, t.root(), threads);
            continue;
        }
        const RescanResult r = Rescan(state, *q, threads, [] {});
        ++rescans;
        gone += r.gone;
        ASSERT_LT(state.TotalBytes, kOutside) << "rescan " << rescans;
        for (size_t j = 0; j < state.Dirs.size(); ++j) {
            ASSERT_EQ(state.Dirs.path(j).find("outside_only"), std::string::npos);
            ASSERT_LT(state.Dirs.at(j).dirsize, kOutside) << state.Dirs.path(j);
        }
    }
    done = true;
    swapper.join();
    EXPECT_GT(rescans, 0);
    EXPECT_GT(swaps.load(), 0);
    // The swapper restored the real directory last: a rescan now gives the fresh scan's records.
    ASSERT_EQ(RescansAgainstFresh(t.root(), WalkOptions{}, threads, {"p/q/", "p/"}), "");
}

INSTANTIATE_TEST_SUITE_P(Threads, RescanAsTheScan, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace talvek
