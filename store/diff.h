// Two saved scans compared directory by directory.
#pragma once

#include "scan/dirlist.h"
#include "store/save_format.h"

#include <string>
#include <vector>

namespace talvek::store {

struct DiffResult {
    std::vector<std::string> rows;
    std::vector<std::string> protocol;
};

// Directories match by their path below each scan's root. A row per directory whose root or
// tree size changed (every directory with `all`): the signed change of its root KB, " KB ", of
// its tree KB, " KB ", its path under the new root, and " (new)" or " (gone)" for one that only
// one scan has. Largest tree growth first; equal changes by path.
DiffResult DiffScans(const SaveHeader& oldHeader, const DirList& oldDirs,
                     const SaveHeader& newHeader, const DirList& newDirs, bool all);

// "+N", "-N" or "0".
std::string SignedText(int64_t v);

}  // namespace talvek::store
