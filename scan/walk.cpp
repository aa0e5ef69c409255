#include "scan/walk.h"

#include "scan/parallel_walk.h"
#include "scan/scan_dir.h"

#include <algorithm>

namespace talvek {

WalkEnd Walk(ScanState& state, const std::string& root, unsigned threads,
             const std::function<void()>& yield) {
    if (threads > 1) return ParallelWalk(state, root, threads, yield);
    return ScanDir(state, root, yield);
}

unsigned DefaultWalkThreads() {
    // The most the parallel walk's crew grows to. It starts at the core count; while reads wait
    // on the disk, a cold tree keeps gaining from several threads per core.
    const unsigned cores = platform::AvailableCores();
    return std::clamp(cores * 4, 8u, 64u);
}

}  // namespace talvek
