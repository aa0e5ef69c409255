// Walking one directory of a finished scan again and putting its new records in place.
//
// Rescan walks the directory with the scan's own walk into a fresh list, then splices: the old
// records of the directory's subtree go, the new ones come in their place (the directory's path
// made again under its parent's path), and the change of its tree size is added to every
// ancestor's tree size and to TotalBytes. A directory that is gone loses its records and its
// ancestors lose its size. Linear in the length of the list.
//
// The walk is the scan's own, not a new scan of the directory (BeginWalk, walk.h): it opens the
// directory below the scan root following no link on the way (a parent replaced by a link since
// the scan makes the directory gone, never puts the link's target into the records), keeps the
// scan's file system rule (a mount point the scan left out stays out), matches path exclusions
// relative to the scan root, and, with hard links counted once, counts none that the scan
// counted outside the directory's subtree. A walk of the scan root itself is a fresh scan.
//
// With files tallied (ScanState::Files), the walk tallies too: a rescan of the scan root replaces
// the tally; any other keeps the largest files exact and marks kinds and ages as of the scan
// (FileTally::Rescanned, file_tally.h). A directory that is gone loses its kept files.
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
