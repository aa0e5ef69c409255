// What keeping the largest files, kinds and ages costs the walk: the walk alone (no refresh),
// with and without a file tally, taking turns round after round on the same tree, hot; and the
// memory a directory takes with the tally (records, paths and the tally together); and the tally
// with every directory's main kind and age beside it, as a scan run keeps them.
//
//   files_bench --rounds N DIR [THREADS]   THREADS defaults to the command line's; 1 is timed too
//   files_bench --one plain|tally|mains DIR [THREADS]   one walk, for /usr/bin/time -f %M: its
//                                                      peak, as the command line's or the window's

#include "scan/walk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds;
    size_t directories;
    size_t recordBytes;
    size_t tallyBytes;
};

Run WalkOnce(const std::string& root, unsigned threads, bool tally, bool mains = false) {
    talvek::ScanState s;
    if (tally) s.Files = std::make_unique<talvek::FileTally>();
    if (mains) s.DirMains = std::make_unique<talvek::DirKinds>();
    const auto t0 = Clock::now();
    talvek::Walk(s, root, threads, [] {});
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return {seconds, s.Dirs.size(), s.Dirs.UsedBytes(), tally ? s.Files->MemoryBytes() : 0};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--one") {
        const std::string what = argv[2];
        std::string root = argv[3];
        if (root.back() != '/') root.push_back('/');
        const unsigned threads = argc > 4 ? std::atoi(argv[4]) : talvek::DefaultWalkThreads();
        const Run r = WalkOnce(root, threads, what != "plain", what == "mains");
        std::printf("%s: %zu directories, %.3f s\n", what.c_str(), r.directories, r.seconds);
        return 0;
    }
    if (argc < 4 || std::string(argv[1]) != "--rounds") {
        std::fprintf(stderr, "usage: files_bench --rounds N DIR [THREADS]\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::string root = argv[3];
    if (root.back() != '/') root.push_back('/');
    const unsigned threads = argc > 4 ? std::atoi(argv[4]) : talvek::DefaultWalkThreads();
    for (unsigned t : {1u, threads}) {
        WalkOnce(root, t, false);  // warm the cache
        std::vector<double> plain, kept, withMains;
        Run last{};
        for (int i = 0; i < rounds; ++i) {
            plain.push_back(WalkOnce(root, t, false).seconds);
            last = WalkOnce(root, t, true);
            kept.push_back(last.seconds);
            withMains.push_back(WalkOnce(root, t, true, true).seconds);
        }
        const double p = Median(plain), k = Median(kept);
        std::printf(
            "%u threads, median of %d: walk %.3f s, with the file tally %.3f s (%+.1f %%); "
            "%zu directories, records %.1f B/dir, tally %zu KiB (%.2f B/dir)\n",
            t, rounds, p, k, 100 * (k / p - 1), last.directories,
            double(last.recordBytes) / double(last.directories), last.tallyBytes >> 10,
            double(last.tallyBytes) / double(last.directories));
        const double m = Median(withMains);
        std::printf("%u threads: with main kinds and ages too %.3f s (%+.1f %% over the tally)\n",
                    t, m, 100 * (m / k - 1));
    }
    return 0;
}
