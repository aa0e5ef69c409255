/*
 * Samples the calling thread's scheduler times, page faults and context switches, plus the steal
 * ticks of its allowed CPUs, and prints the difference of two samples. The constructor opens the
 * /proc files once and each sample rereads them through the kept descriptors. Construct and sample
 * on the same thread: schedstat is tied to the constructing thread, getrusage to the calling one.
 */
#include "bench/window_sched.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talvek::bench {

namespace {

// The whole of a small /proc file, from its start.
std::string ReadAll(int fd) {
    std::string text;
    char buf[8192];
    // pread with its own offset leaves the descriptor's position alone, so the next sample starts
    // at byte 0 again.
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace

ThreadClock::ThreadClock() {
    const std::string task = "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
    schedstat_ = open((task + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC);
    stat_ = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    cpu_set_t set;
    CPU_ZERO(&set);
    // Read once; if the call fails the bit set stays empty and stealTicks stays 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < 1024; ++c)
            if (CPU_ISSET(c, &set)) cpus_[c / 64] |= uint64_t{1} << (c % 64);
}

ThreadClock::~ThreadClock() {
    if (schedstat_ >= 0) close(schedstat_);
    if (stat_ >= 0) close(stat_);
}

ThreadSample ThreadClock::Sample() const {
    ThreadSample s;
    if (schedstat_ >= 0) {
        const std::string text = ReadAll(schedstat_);
        std::sscanf(text.c_str(), "%" SCNd64 " %" SCNd64, &s.ranNs, &s.waitedNs);
    }
    rusage use{};
    if (getrusage(RUSAGE_THREAD, &use) == 0) {
        s.minorFaults = use.ru_minflt;
        s.majorFaults = use.ru_majflt;
        s.voluntary = use.ru_nvcsw;
        s.involuntary = use.ru_nivcsw;
    }
    if (stat_ >= 0) {
        // "cpuN user nice system idle iowait irq softirq steal ...", one line per CPU.
        const std::string text = ReadAll(stat_);
        // The summary "cpu" line opens the file with no newline before it, so this search passes
        // over it and meets the per-CPU lines.
        for (const char* line = std::strstr(text.c_str(), "\ncpu"); line;
             line = std::strstr(line + 1, "\ncpu")) {
            char* end = nullptr;
            const long cpu = std::strtol(line + 4, &end, 10);
            if (end == line + 4 || cpu < 0 || cpu >= 1024) continue;
            // CPU 70, for example, is bit 6 of word 1.
            if (!(cpus_[cpu / 64] >> (cpu % 64) & 1)) continue;
            int64_t field[8] = {};
            // Each parse resumes where the last ended; fields a line lacks stay 0.
            for (int64_t& f : field) f = std::strtoll(end, &end, 10);
            s.stealTicks += field[7];
        }
    }
    return s;
}

std::string ThreadSample::Since(const ThreadSample& b, int64_t gapNs) const {
    // Sleep is what remains: a 51.2 ms gap with 3.1 ran and 40.2 waited gives 7.9 slept.
    const int64_t ran = ranNs - b.ranNs, waited = waitedNs - b.waitedNs;
    char text[256];
    std::snprintf(text, sizeof text,
                  "ran %.1f, waited for a CPU %.1f, slept %.1f ms; faults %ld minor, %ld major; "
                  "switches %ld voluntary, %ld preempted; steal %" PRId64 " ticks",
                  Ms(ran), Ms(waited), Ms(gapNs - ran - waited), minorFaults - b.minorFaults,
                  majorFaults - b.majorFaults, voluntary - b.voluntary, involuntary - b.involuntary,
                  stealTicks - b.stealTicks);
    return text;
}

}  // namespace talvek::bench
