// Threads started a step below their starter: the workers of a walk yield the cores to the
// thread that serves a window, whatever that thread's own priority.

#include "platform/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace talvek::platform {
namespace {

// The nice value a thread started with `priority` runs at, started from a thread whose nice
// value is `starter`; and the starter's own afterwards.
struct Seen {
    int worker = 100;
    int starterAfter = 100;
    int result = -1;
};

Seen StartFrom(int starter, ThreadPriority priority) {
    Seen seen;
    std::thread([&] {
        // Linux keeps nice per thread: this one alone changes.
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), starter) != 0) return;
        Thread t;
        seen.result = t.Start([&] { seen.worker = -CurrentThreadPriority(); }, 64 * 1024, priority);
        t.Join();
        seen.starterAfter = -CurrentThreadPriority();
    }).join();
    return seen;
}

TEST(ThreadPriority, BelowIsAStepUnderTheStarterDownToTheLowest) {
    const struct {
        int starter;
        ThreadPriority priority;
        int worker;
    } cases[] = {
        {0, ThreadPriority::Default, 0},   {0, ThreadPriority::Below, 5},
        {3, ThreadPriority::Below, 8},     {16, ThreadPriority::Below, 19},
        {19, ThreadPriority::Below, 19},  // nothing lower: it runs at the starter's
        {-5, ThreadPriority::Below, 0},   // a raised starter (root may) keeps its lead
        {-5, ThreadPriority::Default, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("starter " + std::to_string(c.starter) +
                     (c.priority == ThreadPriority::Below ? ", below" : ", same"));
        const Seen seen = StartFrom(c.starter, c.priority);
        if (c.starter < 0 && seen.result == -1) GTEST_SKIP() << "no privilege to raise a priority";
        ASSERT_EQ(seen.result, 0);
        EXPECT_EQ(seen.worker, c.worker);
        EXPECT_EQ(seen.starterAfter, c.starter);
    }
}

TEST(ThreadPriority, AWalkStartsItsThreadsBelowTheCaller) {
    // What the parallel walk uses unless a test gives it another start.
    int callerNice = 100, workerNice = 100;
    std::thread([&] {
        callerNice = -CurrentThreadPriority();
        Thread t;
        ASSERT_EQ(StartThread(
                      t, [&] { workerNice = -CurrentThreadPriority(); }, 64 * 1024),
                  0);
        t.Join();
    }).join();
    EXPECT_GT(workerNice, callerNice);
}

// A pool's stacks: threads run on them, one each, until none is left, then on stacks of their
// own; a stack asked bigger than the pool's is never one of them.
TEST(ThreadStacks, ThreadsRunOnThePoolUntilItIsUsedUp) {
    ThreadStacks stacks(2, 64 * 1024);
    const struct {
        size_t stackBytes;
        bool onPool;
    } cases[] = {{64 * 1024, true}, {1024 * 1024, false}, {16 * 1024, true}, {64 * 1024, false}};
    const void* last = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stackBytes);
        const void* seen = nullptr;
        Thread t;
        ASSERT_EQ(t.Start(
                      [&] {
                          volatile char local = 0;
                          seen = const_cast<const char*>(&local);
                      },
                      c.stackBytes, ThreadPriority::Default, &stacks),
                  0);
        t.Join();
        EXPECT_EQ(stacks.Holds(seen), c.onPool);
        EXPECT_NE(seen, last);
        last = seen;
    }
}

int Deep(int n) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(n);
    return n == 0 ? frame[0] : Deep(n - 1) + frame[0];
}

// Two threads on a pool of two, the second overflowing its stack by half: without the guard
// page between them it would run on into the first one's and live.
void OverflowTheSecondStack() {
    ThreadStacks stacks(2, 64 * 1024);
    Thread first;
    first.Start([] {}, 64 * 1024, ThreadPriority::Default, &stacks);
    first.Join();
    Thread second;
    second.Start([] { Deep(100); }, 64 * 1024, ThreadPriority::Default, &stacks);
    second.Join();
}

// A thread that overflows its pool stack meets the guard page below it, not the next stack.
TEST(ThreadStacksDeathTest, AnOverflowStopsAtTheGuardPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(OverflowTheSecondStack(), "");
}

}  // namespace
}  // namespace talvek::platform
