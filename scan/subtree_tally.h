// The largest files, kinds and ages of one directory's subtree of a finished scan, walked again.
//
// TallySubtree walks the directory with the scan's own walk (walk.h), in the scope a rescan's
// walk has (BeginWalk): below the scan root following no link on the way, the scan's file system
// rule, its exclusions matched relative to the scan root, its measure, and, with hard links
// counted once, none of the files the scan counted outside the subtree. What it counts is so
// what the scan's records count: its total is the directory's tree size when nothing changed
// since, and for the scan root it is the scan's own tally (the same start, kept count and order),
// for any thread count. The scan's records, ledger and tally are not touched: the walk's records
// go into a state of its own and are dropped at the end (memory: the walk's, about that of the
// subtree's records, while it runs).
//
// Progress: `progress` gets the walk's running counts (WalkProgress) as it goes, for a progress
// display on any thread. Stop: `stop` ends the walk within one directory entry; the tally is
// then of what was walked, and `stopped` says so. Directories that could not be read give their
// protocol lines in `errors` (the tally leaves their files out, as the scan's did).
//
// Threads: SubtreeScopeOf reads the scan state, on the thread that owns it, between walks; the
// scope is a value of its own, and TallySubtree may then run on any thread (it starts the walk's
// workers from there) while the scan state changes.
#pragma once

#include "scan/dir_files.h"
#include "scan/file_tally.h"
#include "scan/scan_state.h"
#include "scan/walk_progress.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace talvek {

struct SubtreeScope {
    DirScope dir;                  // links: those the scan counted outside the subtree
    int64_t start = 0;             // for the age classes: the scan tally's, else the scan's start
    size_t keep = kMostKeptFiles;  // the largest files kept: the scan tally's
};

// The scope of the record `dir` (a path id of state.Dirs).
SubtreeScope SubtreeScopeOf(const ScanState& state, DirList::PathId dir);

struct SubtreeTally {
    FileTally files;
    bool stopped = false;
    std::vector<std::string> errors;  // "Error: CODE (TEXT) PATH", in the walk's order
};

// `threads` as for Walk.
SubtreeTally TallySubtree(const SubtreeScope& scope, unsigned threads, WalkProgress& progress,
                          const std::atomic<bool>& stop);

}  // namespace talvek
