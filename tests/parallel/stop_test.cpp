// A stop from another thread, at any moment of a parallel walk, leaves records that add up.

#include "scan/parallel_walk.h"
#include "tests/parallel/snapshot.h"
#include "tests/parallel/tree_gen.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace talvek::ptest {
namespace {

// The status line shows a directory below the root: some worker is reading.
bool ReadingBelow(const ScanState& s, const std::string& root) {
    // Trailing dots are dropped before the lengths are compared. For root "/t/", the text "/t/..."
    // shrinks to 3 characters and does not count, while "/t/a/..." shrinks to 5 and does.
    std::string text = s.Status.Get();
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text.size() > root.size();
}

// Runs the walk on the calling thread while a second thread waits for it to get below the root,
// sleeps at least 300 microseconds per poll and then asks for the stop. Ten polls thus delay the
// stop by 3 ms or more.
Snapshot StoppedWalk(const std::string& root, unsigned workers, const ParallelGrowth& growth,
                     int pollsBeforeStop) {
    ScanState s;
    std::atomic<bool> walking{true};
    std::thread stopper([&] {
        while (walking && !ReadingBelow(s, root))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (int i = 0; i < pollsBeforeStop && walking; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        s.StopRequested = true;
    });
    ParallelWalk(
        s, root, workers, [] {}, nullptr, growth);
    // Releases the stopper if the walk ended before a directory below the root was seen; without
    // this, the join could wait forever.
    walking = false;
    // The stopper uses `s`, `root` and `walking` by reference, so it must end before they go away.
    stopper.join();
    return Take(s);
}

TEST(ParallelWalkStop, RecordsAddUpWhenStoppedMidWalk) {
    test::TempTree dir;
    MakeTree(dir.root(), 11, {.dirs = 15000, .maxFiles = 8});
    const Snapshot full = Sequential(dir.root());
    int cut = 0, runs = 0;
    struct Crew {
        unsigned workers;
        ParallelGrowth growth;
    };
    const Crew kCrews[] = {{2, {}}, {8, {}}, {8, {.initial = 1, .busyBelow = 1e9}}};
    for (const Crew& crew : kCrews) {
        for (int polls : {0, 1, 3, 10, 30}) {
            SCOPED_TRACE(std::to_string(crew.workers) + " workers from " +
                         std::to_string(crew.growth.initial) + ", stop after " +
                         std::to_string(polls) + " polls");
            const Snapshot partial = StoppedWalk(dir.root(), crew.workers, crew.growth, polls);
            EXPECT_EQ(Inconsistency(partial, full), "");
            // Counted for the printed summary but not asserted, since a fast walk may finish
            // before the stop reaches it.
            cut += partial.slots.size() < full.slots.size();
            ++runs;
        }
    }
    std::cout << cut << " of " << runs << " walks were cut short by the stop\n";
}

TEST(ParallelWalkStop, StopBeforeTheWalkGivesTheRootOnly) {
    test::TempTree dir;
    MakeTree(dir.root(), 12, {.dirs = 50});
    ScanState s;
    s.StopRequested = true;
    ParallelWalk(s, dir.root(), 4, [] {});
    // An ASSERT, because the lines below read record 0.
    ASSERT_EQ(s.Dirs.size(), 1u);
    EXPECT_EQ(s.Dirs.path(0), dir.root());
    EXPECT_EQ(s.Dirs.at(0).dirsize, 0);
    EXPECT_TRUE(s.Log.Lines().empty());
    EXPECT_EQ(s.TotalBytes, 0);
}

}  // namespace
}  // namespace talvek::ptest
