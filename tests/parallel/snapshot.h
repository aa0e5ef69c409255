// Everything a walk leaves behind, in a form two walks can be compared by.
#pragma once

#include "scan/dirlist.h"
#include "scan/parallel_walk.h"
#include "scan/scan_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvek::ptest {

struct Snapshot {
    std::vector<DirList::Slot> slots;  // oldest first, path ids included
    std::vector<std::string> paths;    // per slot
    std::vector<std::string> lines;    // protocol lines of the walk
    int64_t total = 0;
    int64_t totalOther = 0;
};

Snapshot Take(const ScanState& state);

// The walk of `root` by the sequential ScanDir, and by the parallel walk with up to `workers`
// threads, counting as `options` say.
Snapshot Sequential(const std::string& root, const WalkOptions& options = {});
Snapshot Parallel(const std::string& root, unsigned workers, const ParallelGrowth& growth = {},
                  const WalkOptions& options = {});

// Empty when equal, byte for byte; else the first difference, for a failure message.
std::string Difference(const Snapshot& expected, const Snapshot& actual);

// Empty when `partial` is a consistent partial walk of the tree `full` describes: the root's
// record in front, every record a directory of the full walk and after the records of its
// subdirectories, no size beyond the full walk's, each tree size its own size plus the tree
// sizes of the subdirectories that have records, the total the root's tree size.
std::string Inconsistency(const Snapshot& partial, const Snapshot& full);

}  // namespace talvek::ptest
