// Walking one directory of a finished scan again and putting its new records in place.
//
// Rescan walks the directory with the scan's own walk into a fresh list, then splices: the old
// records of the directory's subtree go, the new ones come in their place (the directory's path
// made again under its parent's path), and the change of its tree size is added to every
// ancestor's tree size and to TotalBytes. A directory that is gone loses its records and its
// ancestors lose its size. Linear in the length of the list.
//
// The records keep their order otherwise; the new ones stand where the directory's record
// stood, in walk order. Error lines of the walk are added to the protocol. The old path nodes
// of the subtree stay in the list's arena (paths are released only when the list empties).
#pragma once

#include "scan/scan_state.h"

#include <cstdint>
#include <functional>

namespace talvek {

struct RescanResult {
    bool found = false;    // the directory had a record
    bool gone = false;     // it no longer exists: its records were dropped
    bool stopped = false;  // StopRequested ended the walk: nothing was changed
    int64_t delta = 0;     // new tree size less old
};

// `dir` is the path id of a record in state.Dirs. `threads` as for Walk.
RescanResult Rescan(ScanState& state, DirList::PathId dir, unsigned threads,
                    const std::function<void()>& yield);

}  // namespace talvek
