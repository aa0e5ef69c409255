#include "scan/walk.h"

#include "scan/parallel_walk.h"
#include "scan/scan_dir.h"

#include <algorithm>
#include <thread>

namespace talvek {

void Walk(ScanState& state, const std::string& root, unsigned threads,
          const std::function<void()>& yield) {
    if (threads > 1) {
        ParallelWalk(state, root, threads, yield);
    } else {
        ScanDir(state, root, yield);
    }
}

unsigned DefaultWalkThreads() {
    // Reads wait on the disk far more than on a core: a cold tree keeps gaining from several
    // threads per core, a hot one loses little by them.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores * 4, 8u, 64u);
}

}  // namespace talvek
