// Memory and timing figures of the engine that the command line cannot show: bytes per record
// and per worker, time spent outside the walk, and how fast a stop ends a parallel walk.
//
//   walk_stats DIR [THREADS [INITIAL]]   with INITIAL, times only the parallel walk
//   walk_stats --rounds N DIR [THREADS]    the sequential and the parallel walk taking turns,
//                                          N rounds: each run's time and the medians
//   walk_stats --cold-rounds N DIR [THREADS]   the same with the caches dropped before each run
//                                              (root only)

#include "platform/platform.h"
#include "results/refresh.h"
#include "scan/parallel_walk.h"
#include "scan/scan_dir.h"
#include "scan/walk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sorts and makes rows as talvek-cli --all does, and throws the rows away.
class NullHost final : public talvek::RefreshHost {
  public:
    bool SortByTree() override { return false; }
    bool FilterOn() override { return false; }
    std::string GreaterText() override { return "1000"; }
    std::string LessText() override { return "1"; }
    void SetThresholdTexts(const std::string&, const std::string&) override {}
    void SetThresholdsEnabled(bool) override {}
    void SetExitEnabled(bool) override {}
    void ClearRows() override {}
    void AddRows(std::vector<std::string>& rows) override { count += rows.size(); }
    void Yield() override {}
    size_t count = 0;
};

// Only the parallel walk, its crew starting with `initial` workers.
void TimeParallelGrowth(const std::string& root, unsigned threads, unsigned initial) {
    using namespace talvek;
    ParallelGrowth growth;
    growth.initial = initial;
    ScanState s;
    ParallelWalkStats stats;
    const auto t0 = Clock::now();
    ParallelWalk(
        s, root, threads, [] {}, &stats, growth);
    std::printf(
        "parallel walk, %u threads from %u (%u started; grew at %.0f ms, full at %.0f ms): "
        "%.3f s\n",
        threads, growth.initial, stats.workers, stats.grewAfter * 1000, stats.fullAfter * 1000,
        Seconds(Clock::now() - t0));
}

// The sequential walk, then what follows it: the refresh and the release of the records.
void MeasureSequential(const std::string& root) {
    using namespace talvek;
    ScanState s;
    const auto t0 = Clock::now();
    ScanDir(s, root, [] {});
    const auto t1 = Clock::now();
    NullHost host;
    RefreshList(s, host);
    const auto t2 = Clock::now();
    const size_t bytes = s.Dirs.MemoryBytes();
    s.Dirs.Clear();
    const auto t3 = Clock::now();
    std::printf("records: %zu, DirList %.1f bytes/record (%.1f MiB)\n", host.count,
                static_cast<double>(bytes) / static_cast<double>(host.count), bytes / 1048576.0);
    std::printf(
        "sequential walk %.3f s; outside the walk: refresh (sort + %zu rows) %.3f s, "
        "release %.3f s\n",
        Seconds(t1 - t0), host.count, Seconds(t2 - t1), Seconds(t3 - t2));
}

// The parallel walk's time and its memory per directory and per worker.
void MeasureParallel(const std::string& root, unsigned threads) {
    using namespace talvek;
    ScanState s;
    ParallelWalkStats stats;
    const auto t0 = Clock::now();
    ParallelWalk(
        s, root, threads, [] {}, &stats);
    const auto t1 = Clock::now();
    std::printf(
        "parallel walk, up to %u threads (%u started): %.3f s (records built in %.3f s); "
        "lean tree %.1f bytes/directory, worker buffers %.1f KiB/worker; "
        "while the records are made, nodes and records together %.1f bytes/directory at most\n",
        threads, stats.workers, Seconds(t1 - t0), stats.buildSeconds,
        static_cast<double>(stats.nodeBytes) / static_cast<double>(stats.directories),
        static_cast<double>(stats.readerBytes) / stats.workers / 1024.0,
        static_cast<double>(stats.buildPeakBytes) / static_cast<double>(stats.directories));
}

// Stop latency: set StopRequested part-way and time until the walk has returned.
void MeasureStopLatency(const std::string& root, unsigned threads) {
    using namespace talvek;
    double worst = 0;
    for (int delayMs : {10, 30, 60, 100}) {
        ScanState s;
        Clock::time_point stopAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            stopAt = Clock::now();
            s.StopRequested = true;
        });
        ParallelWalk(s, root, threads, [] {});
        const auto end = Clock::now();
        stopper.join();
        if (end > stopAt) worst = std::max(worst, Seconds(end - stopAt));
    }
    std::printf("stop: at most %.1f ms from StopRequested to the records\n", worst * 1000);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Empties the page, dentry and inode caches, as root; false when not allowed.
bool DropCaches() {
    sync();
    std::FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!f) return false;
    const bool ok = std::fputs("3\n", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The two walks alone, taking turns so that a change of load falls on both alike (after one
// warm-up run of each; cold: the caches dropped before every run instead).
int CompareWalks(const std::string& root, unsigned threads, int rounds, bool cold) {
    using namespace talvek;
    if (cold && !DropCaches()) {
        std::fprintf(stderr, "cannot drop the caches (root only)\n");
        return 1;
    }
    auto sequential = [&] {
        if (cold) DropCaches();
        ScanState s;
        const auto t0 = Clock::now();
        ScanDir(s, root, [] {});
        return Seconds(Clock::now() - t0);
    };
    unsigned started = 0;
    auto parallel = [&] {
        if (cold) DropCaches();
        ScanState s;
        ParallelWalkStats stats;
        const auto t0 = Clock::now();
        ParallelWalk(
            s, root, threads, [] {}, &stats);
        started = std::max(started, stats.workers);
        return Seconds(Clock::now() - t0);
    };
    if (!cold) {
        sequential();
        parallel();
    }
    std::vector<double> seq, par;
    for (int i = 0; i < rounds; ++i) {
        seq.push_back(sequential());
        par.push_back(parallel());
        std::printf("round %d: sequential %.3f s, parallel %.3f s\n", i + 1, seq.back(),
                    par.back());
    }
    const double s = Median(seq), p = Median(par);
    std::printf(
        "median of %d: sequential %.3f s, parallel (up to %u threads, %u started) %.3f s: "
        "%.2fx\n",
        rounds, s, threads, started, p, p / s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    talvek::platform::ReturnFreedHeap();  // as talvek-cli does, for the same peak
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc > 3 && (mode == "--rounds" || mode == "--cold-rounds")) {
        std::string root = argv[3];
        if (root.back() != '/') root.push_back('/');
        const unsigned threads = argc > 4 ? std::atoi(argv[4]) : talvek::DefaultWalkThreads();
        return CompareWalks(root, threads, std::max(1, std::atoi(argv[2])),
                            mode == "--cold-rounds");
    }
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: walk_stats DIR [THREADS [INITIAL]] | --[cold-]rounds N DIR [THREADS]\n");
        return 2;
    }
    std::string root = argv[1];
    if (root.back() != '/') root.push_back('/');
    const unsigned threads = argc > 2 ? std::atoi(argv[2]) : talvek::DefaultWalkThreads();
    if (argc > 3) {
        TimeParallelGrowth(root, threads, static_cast<unsigned>(std::atoi(argv[3])));
        return 0;
    }
    MeasureSequential(root);
    MeasureParallel(root, threads);
    MeasureStopLatency(root, threads);
}
