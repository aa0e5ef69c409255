// Where the window's thread spent a stall: on a CPU, waiting for one, or asleep. Linux only,
// as the rest of window_bench (it reads /proc).
//
// The kernel keeps per thread the time it ran and the time it was runnable yet waited in a run
// queue (/proc/self/task/TID/schedstat); getrusage(RUSAGE_THREAD) adds its page faults and its
// context switches. Taken at both ends of a gap, the differences tell a thread that worked
// (ran), one that other threads kept off the CPUs (waited), and one that slept on a lock, a
// page or the disk (neither). /proc/stat's steal time tells a virtual CPU the host took away.
#pragma once

#include <cstdint>
#include <string>

namespace talvek::bench {

struct ThreadSample {
    int64_t ranNs = 0;
    int64_t waitedNs = 0;
    long minorFaults = 0;
    long majorFaults = 0;
    long voluntary = 0;      // context switches: the thread slept
    long involuntary = 0;    // context switches: the thread was preempted
    int64_t stealTicks = 0;  // of the CPUs this process may use, summed

    // "ran 3.1, waited 40.2, slept 7.9 ms; 2 minor faults, 0 major; switches 1 voluntary, 5
    // preempted; steal 0 ticks" for the time from `before` to this sample, `gapNs` long.
    std::string Since(const ThreadSample& before, int64_t gapNs) const;
};

// Reads the calling thread's figures; opens its files on the first call, from that thread.
class ThreadClock {
  public:
    ThreadClock();
    ~ThreadClock();
    ThreadClock(const ThreadClock&) = delete;
    ThreadClock& operator=(const ThreadClock&) = delete;

    ThreadSample Sample() const;

  private:
    int schedstat_ = -1;
    int stat_ = -1;
    uint64_t cpus_[16] = {};  // the allowed CPUs as a bit set, 1024 at most
};

}  // namespace talvek::bench
