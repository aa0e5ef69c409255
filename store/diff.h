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
    std::string error;  // why the two cannot be compared; rows and protocol are empty then
};

// Directories match by their path below each scan's root. A row per directory whose root or
// tree size changed (every directory with `all`): the signed change of its root KB, " KB ", of
// its tree KB, " KB ", its path under the new root, and " (new)" or " (gone)" for one that only
// one scan has. Largest tree growth first; equal changes by path.
// Sizes are compared in the measure NEW counted (apparent or on disk). When OLD counted the
// other one, its records' second measure is taken instead, with a protocol line saying so; an
// OLD without that measure (an older save, an export without it) cannot be compared: `error`.
// Each side's "Sizes:" line, when it has one, follows its "Old:" or "New:" line.
DiffResult DiffScans(const SaveHeader& oldHeader, const DirList& oldDirs,
                     const SaveHeader& newHeader, const DirList& newDirs, bool all);

// "+N", "-N" or "0".
std::string SignedText(int64_t v);

}  // namespace talvek::store
