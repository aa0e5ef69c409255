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

}  // namespace
}  // namespace talvek::platform
