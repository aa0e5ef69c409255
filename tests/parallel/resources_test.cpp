// Walks short of threads or of memory. Fewer workers than asked, down to none, give the very
// records of the sequential walk; memory running out ends a walk as a stop does, with records
// that add up, never with an abort.

#include "platform/thread.h"
#include "scan/parallel_walk.h"
#include "scan/walk.h"
#include "tests/parallel/snapshot.h"
#include "tests/parallel/tree_gen.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace talvek::ptest {
namespace {

// Starts `allowed` threads, then fails as the system does when it has no more.
platform::ThreadStart FailingAfter(unsigned allowed) {
    auto started = std::make_shared<unsigned>(0);
    return [allowed, started](platform::Thread& t, std::function<void()> body, size_t stack) {
        if ((*started)++ >= allowed) return EAGAIN;
        return platform::StartThread(t, std::move(body), stack);
    };
}

TEST(ThreadStartFailure, TheWorkersThatStartedGiveTheSameRecords) {
    test::TempTree dir;
    MakeTree(dir.root(), 21, {.dirs = 400});
    const Snapshot expected = Sequential(dir.root());
    for (unsigned allowed : {0u, 1u, 3u}) {
        for (const ParallelGrowth& growth :
             {ParallelGrowth{.initial = 8}, ParallelGrowth{.initial = 1, .busyBelow = 1e9}}) {
            SCOPED_TRACE(std::to_string(allowed) + " threads start, crew from " +
                         std::to_string(growth.initial));
            ScanState s;
            ParallelWalkStats stats;
            const WalkEnd end = ParallelWalk(
                s, dir.root(), 8, [] {}, &stats, growth, FailingAfter(allowed));
            EXPECT_EQ(Difference(expected, Take(s)), "");
            EXPECT_FALSE(end.outOfMemory);
            EXPECT_FALSE(s.StopRequested);
            if (growth.initial == 8) {
                EXPECT_EQ(stats.workers, allowed);
            }
            EXPECT_LE(stats.workers, allowed);
        }
    }
}

// A process limit the system enforces: an unprivileged user may not start a thread beyond it
// (root is exempt). Other processes of that user count too, so how many start varies.
TEST(ThreadStartFailure, AProcessLimitAsAnUnprivilegedUserIsNotFatal) {
    test::TempTree dir;
    MakeTree(dir.root(), 22, {.dirs = 400});
    const Snapshot expected = Sequential(dir.root());
    const int status = test::RunInChild([&] {
        if (!test::DropPrivileges()) return test::kSkipped;
        for (rlim_t processes : {3, 1}) {  // a limit can be lowered only
            const rlimit limit{processes, processes};
            if (setrlimit(RLIMIT_NPROC, &limit) != 0) return test::kSkipped;
            for (unsigned workers : {2u, 8u}) {
                ScanState s;
                ParallelWalk(s, dir.root(), workers, [] {});
                const std::string d = Difference(expected, Take(s));
                if (!d.empty()) {
                    std::fprintf(stderr, "limit %d, %u workers: %s\n", static_cast<int>(processes),
                                 workers, d.c_str());
                    return 1;
                }
            }
        }
        return 0;
    });
    if (status == test::kSkipped) GTEST_SKIP() << "cannot take the identity of nobody (65534) here";
    EXPECT_EQ(status, 0);
}

// Opens when the front end is first served: the workers read only from then on, so that a
// failure on the calling thread finds them mid-walk.
class Gate {
  public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// A thread start that calls `onStart` on the calling thread first (counting the starts), then
// holds the worker at `gate` until it opens.
platform::ThreadStart HeldAt(std::shared_ptr<Gate> gate, std::function<void()> onStart = {}) {
    return [gate = std::move(gate), onStart = std::move(onStart)](
               platform::Thread& t, std::function<void()> body, size_t stack) {
        if (onStart) onStart();
        return platform::StartThread(
            t,
            [gate, body = std::move(body)] {
                gate->Wait();
                body();
            },
            stack);
    };
}

// A crew that grows starts its threads a few in each turn of the calling thread, not all in
// one: the workers are held until the crew is full, so that the walk has turns to spare.
TEST(CrewGrowth, AFewThreadsStartInEachTurnOfTheCallingThread) {
    test::TempTree dir;
    MakeTree(dir.root(), 29, {.dirs = 200});
    const Snapshot expected = Sequential(dir.root());
    for (unsigned perTurn : {1u, 2u, 5u}) {
        SCOPED_TRACE(std::to_string(perTurn) + " a turn");
        auto gate = std::make_shared<Gate>();
        unsigned started = 0, sinceTurn = 0, mostInATurn = 0;
        const platform::ThreadStart gated = HeldAt(gate, [&] {
            ++started;
            ++sinceTurn;
        });
        int turns = 0;
        auto yield = [&] {
            if (turns++ > 0) mostInATurn = std::max(mostInATurn, sinceTurn);
            sinceTurn = 0;
            if (started == 8 || turns > 2000) gate->Open();
        };
        ScanState s;
        ParallelWalkStats stats;
        ParallelWalk(s, dir.root(), 8, yield, &stats,
                     {.initial = 1,
                      .busyBelow = 1e9,
                      .startsPerTurn = perTurn,
                      .startsFor = std::chrono::hours(1)},
                     gated);
        gate->Open();
        EXPECT_EQ(Difference(expected, Take(s)), "");
        EXPECT_EQ(stats.workers, 8u);
        EXPECT_EQ(mostInATurn, perTurn);
    }
}

// On few cores the meter judges the workers by the bar for few cores, elsewhere by the usual
// one: here one bar always finds them idle and the other never, so the crew grows to the full
// 8 or stays at its 1. The workers are held until the crew is full or the walk has had 50
// turns.
TEST(CrewGrowth, OnFewCoresTheMeterHasItsOwnBar) {
    test::TempTree dir;
    MakeTree(dir.root(), 37, {.dirs = 200});
    const Snapshot expected = Sequential(dir.root());
    struct Case {
        unsigned fewCores;  // far above this machine's cores, or none
        double busyBelow, busyBelowOnFew;
        unsigned workers;  // started in the end
    };
    for (const Case& c : {Case{100000, 0, 1e9, 8}, Case{0, 0, 1e9, 1}, Case{0, 1e9, 0, 8},
                          Case{100000, 1e9, 0, 8}}) {
        SCOPED_TRACE(std::to_string(c.fewCores) + " few cores, bars " +
                     std::to_string(c.busyBelow) + " and " + std::to_string(c.busyBelowOnFew));
        auto gate = std::make_shared<Gate>();
        unsigned started = 0;  // on the calling thread, as the starts are
        const platform::ThreadStart gated = HeldAt(gate, [&] { ++started; });
        int turns = 0;
        auto yield = [&] {
            if (started == 8 || ++turns > 50) gate->Open();
        };
        ScanState s;
        ParallelWalkStats stats;
        ParallelWalk(s, dir.root(), 8, yield, &stats,
                     {.initial = 1,
                      .busyBelow = c.busyBelow,
                      .fewCores = c.fewCores,
                      .busyBelowOnFew = c.busyBelowOnFew},
                     gated);
        gate->Open();
        EXPECT_EQ(Difference(expected, Take(s)), "");
        EXPECT_EQ(stats.workers, c.workers);
    }
}

// Where a thread's start takes longer than a turn may spend on starts (a system short of
// memory), each turn starts one and leaves the rest to the next turns: the calling thread gets
// back to its front end. The starts are made slow, not timed: each takes at least twice the
// turn's budget.
TEST(CrewGrowth, AStartThatTakesTheTurnsTimeIsItsLast) {
    test::TempTree dir;
    MakeTree(dir.root(), 31, {.dirs = 200});
    const Snapshot expected = Sequential(dir.root());
    constexpr auto kBudget = std::chrono::milliseconds(1);
    auto gate = std::make_shared<Gate>();
    unsigned started = 0, sinceTurn = 0, mostInATurn = 0;
    const platform::ThreadStart slow = HeldAt(gate, [&] {
        ++started;
        ++sinceTurn;
        std::this_thread::sleep_for(2 * kBudget);
    });
    int turns = 0;
    auto yield = [&] {
        if (turns++ > 0) mostInATurn = std::max(mostInATurn, sinceTurn);
        sinceTurn = 0;
        if (started == 6 || turns > 2000) gate->Open();
    };
    ScanState s;
    ParallelWalkStats stats;
    ParallelWalk(s, dir.root(), 6, yield, &stats,
                 {.initial = 1, .busyBelow = 1e9, .startsPerTurn = 64, .startsFor = kBudget}, slow);
    gate->Open();
    EXPECT_EQ(Difference(expected, Take(s)), "");
    EXPECT_EQ(stats.workers, 6u);
    EXPECT_EQ(mostInATurn, 1u);
}

// Memory that runs out on the calling thread (in the front end's turn, `yield`, which allocates
// as the walk does) at its k-th call.
TEST(OutOfMemory, OnTheCallingThreadTheWalkEndsAsAStop) {
    test::TempTree dir;
    MakeTree(dir.root(), 23, {.dirs = 5000, .maxFiles = 8});
    const Snapshot full = Sequential(dir.root());
    int cut = 0;
    for (unsigned threads : {1u, 2u, 8u}) {
        for (int k : {1, 2, 50, 3000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, failing at call " +
                         std::to_string(k));
            auto gate = std::make_shared<Gate>();
            const platform::ThreadStart gated = HeldAt(gate);
            ScanState s;
            int calls = 0;
            bool thrown = false;
            auto yield = [&] {
                gate->Open();
                if (++calls == k) {
                    thrown = true;
                    throw std::bad_alloc();
                }
            };
            const WalkEnd end =
                threads == 1 ? Walk(s, dir.root(), 1, yield)
                             : ParallelWalk(s, dir.root(), threads, yield, nullptr, {}, gated);
            gate->Open();
            EXPECT_EQ(end.outOfMemory, thrown);
            EXPECT_EQ(s.StopRequested.load(), thrown);
            const Snapshot partial = Take(s);
            EXPECT_EQ(Inconsistency(partial, full), "");
            if (thrown) {
                EXPECT_EQ(end.path.rfind(dir.root(), 0), 0u) << end.path;
                cut += partial.slots.size() < full.slots.size();
            }
        }
    }
    EXPECT_GT(cut, 0);
}

// Set by the build for a sanitizer that maps shadow memory.
constexpr bool kShadowMemory = TALVEK_SHADOW_MEMORY;

// The address space this process maps now, from /proc/self/status.
size_t MappedBytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    size_t kb = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmSize: %zu kB", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb * 1024;
}

// Run in a fresh process (see below), so that no memory freed by earlier tests lies ready for
// the walk: with a limit a few MiB above what the process maps, walks `root` with `threads` and
// checks that the walk ended for memory, with records that add up. Ends the process: 0 or 1.
[[noreturn]] void WalkUnderALimit(const std::string& root, unsigned threads) {
    ScanState s;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = MappedBytes() + (4u << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(test::kSkipped);
    const WalkEnd end = Walk(s, root, threads, [] {});
    limit.rlim_cur = unlimited;  // the soft limit goes back up for the checks
    setrlimit(RLIMIT_AS, &limit);
    const std::string d = Inconsistency(Take(s), Sequential(root));
    const bool ok = end.outOfMemory && d.empty() && s.StopRequested;
    if (!ok)
        std::fprintf(stderr, "out of memory: %d, stop: %d, %s\n", end.outOfMemory,
                     s.StopRequested.load(), d.c_str());
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

// The fresh process: this test binary again, running only this test, with its tree and thread
// count in the environment.
TEST(OutOfMemory, DISABLED_WalkInAFreshProcess) {
    const char* root = std::getenv("TALVEK_TEST_LIMITED_ROOT");
    const char* threads = std::getenv("TALVEK_TEST_LIMITED_THREADS");
    if (!root || !threads) GTEST_SKIP() << "started by ARealAddressSpaceLimitEndsTheWalkAsAStop";
    WalkUnderALimit(root, static_cast<unsigned>(std::atoi(threads)));
}

// A real limit on the address space, on a tree that needs more: a directory with subdirectories
// whose long names alone are many times the headroom (a walk holds a directory's names only a
// part at a time, but every directory's), and many directories.
TEST(OutOfMemory, ARealAddressSpaceLimitEndsTheWalkAsAStop) {
    if (kShadowMemory)
        GTEST_SKIP() << "a sanitizer reserves terabytes of shadow address space: no limit fits";
    test::TempTree dir;
    MakeTree(dir.root(), 24, {.dirs = 3000, .maxFiles = 4});
    const std::string name(200, 'n');
    for (int i = 0; i < 40000; ++i) dir.Dir("wide/" + std::to_string(i) + name);
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const int status = test::RunInChild([&] {
            setenv("TALVEK_TEST_LIMITED_ROOT", dir.root().c_str(), 1);
            setenv("TALVEK_TEST_LIMITED_THREADS", threads, 1);
            char self[] = "/proc/self/exe";
            char filter[] = "--gtest_filter=OutOfMemory.DISABLED_WalkInAFreshProcess";
            char disabled[] = "--gtest_also_run_disabled_tests";
            char* argv[] = {self, filter, disabled, nullptr};
            execv(self, argv);
            return 127;
        });
        if (status == test::kSkipped) GTEST_SKIP() << "cannot limit the address space here";
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace talvek::ptest
