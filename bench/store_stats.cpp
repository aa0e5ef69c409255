// Figures of the saved-scan formats on one tree, in process: opening and writing a save, opening
// an ncdu export, TALVEK's export walk alone, and the save of a walk that kept what the window
// keeps (the tally and every directory's main kind and age). bench/store.py runs it.
//
//   store_stats SAVE NCDU_EXPORT TREE

#include "scan/walk.h"
#include "store/ncdu_export.h"
#include "store/open_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// An output that only counts the bytes.
class Counted final : public talvek::platform::Output {
  public:
    int Write(std::string_view b) override {
        bytes += b.size();
        return 0;
    }
    int Failure() const override { return 0; }
    int Commit() override { return 0; }
    size_t bytes = 0;
};

// Sorts the times of all runs, the first included, and takes the one at index runs / 2: the fourth
// smallest of 7, the second of 3. An even count would give the upper of the two middle times. runs
// must be at least 1, or there is no element to return.
double MedianSeconds(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        t.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// An empty string means success. A failure inside a timed run ends the process with 1, before any
// figure is printed.
void Check(const std::string& error, const char* what) {
    if (error.empty()) return;
    std::fprintf(stderr, "store_stats: %s: %s\n", what, error.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvek;
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_stats SAVE NCDU_EXPORT TREE\n");
        return 2;
    }
    store::SaveHeader header;
    DirList dirs;
    const double open =
        MedianSeconds(7, [&] { Check(store::OpenScan(argv[1], header, dirs), argv[1]); });
    // Into a counter, so that the figure is the writer's, not the disk's.
    const double write = MedianSeconds(7, [&] {
        Counted out;
        Check(store::WriteSave(header, dirs, out), "writing the save");
    });
    Counted sized;
    Check(store::WriteSave(header, dirs, sized), "writing the save");
    const long bytes = static_cast<long>(sized.bytes);
    const size_t records = dirs.size();
    DirList exported;
    const double ncduOpen =
        MedianSeconds(3, [&] { Check(store::OpenScan(argv[2], header, exported), argv[2]); });
    const double exportWalk = MedianSeconds(3, [&] {
        int error = 0;
        const auto out = platform::OpenOutput("/dev/null", error);
        if (!out) Check("cannot open /dev/null", "exporting");
        Check(store::WriteNcduExport(argv[3], *out), "exporting");
    });
    std::printf("records %zu\nsave bytes %ld (%.2f per directory)\n", records, bytes,
                static_cast<double>(bytes) / static_cast<double>(records));
    std::printf("save open %.3f s\nsave write %.3f s\n", open, write);
    std::printf("ncdu export open %.3f s (%zu records)\n", ncduOpen, exported.size());
    std::printf("export walk to /dev/null %.3f s\n", exportWalk);
    // The window's walk: with the tally and the mains, saved with and without the mains.
    ScanState walked;
    walked.ScanRoot = argv[3];
    if (walked.ScanRoot.back() != platform::kSeparator) walked.ScanRoot += platform::kSeparator;
    walked.Files = std::make_unique<FileTally>();
    walked.DirMains = std::make_shared<DirKinds>();
    Walk(walked, walked.ScanRoot, DefaultWalkThreads(), [] {});
    store::SaveHeader window = store::HeaderOfRun(walked, {}, 0);
    Counted withMains, without;
    Check(store::WriteSave(window, walked.Dirs, withMains), "writing the window's save");
    window.mains.reset();
    Check(store::WriteSave(window, walked.Dirs, without), "writing the window's save");
    const auto perDir = [&walked](size_t b) {
        return static_cast<double>(b) / static_cast<double>(walked.Dirs.size());
    };
    std::printf(
        "window's save bytes %zu (%.2f per directory; without the kinds and ages of "
        "directories %.2f)\n",
        withMains.bytes, perDir(withMains.bytes), perDir(without.bytes));
    return 0;
}
