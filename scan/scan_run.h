// The engine, in the order a front end meets it:
//   1. ScanRun (here): START's steps, calling back into the front end's RunHost for what it
//      shows or owns: drive check, volume lines, reset, walk, totals, refresh.
//   2. Walk (walk.h): the sequential ScanDir (scan_dir.h) or, for threads > 1, ParallelWalk
//      (parallel_walk.h); both leave the same records, error lines and total.
//   3. The records: DirList (dirlist.h), one per directory, children before their parent, inside
//      the ScanState (scan_state.h) that also holds the protocol, the status text and the stop.
//   4. RefreshList (results/refresh.h): sorts DirList in passes, filters it and hands the rows to
//      the front end's RefreshHost.
// Threads and ownership: the front end owns the ScanState and calls all of this on its own
// thread; the engine keeps nothing between calls. Only the parallel walk starts threads, and
// they end before it returns; while they run, the calling thread alone writes DirList, the
// protocol and TotalBytes. Any thread may set StopRequested; the status text is read on a
// timer while the walk writes it. Between engine calls a front end may read DirList on another
// thread (the map window does) if that reader is done before the next call. The host's Yield is
// where the front end serves its events, so any host call may find a handler of its own running
// inside it (a window must not start a second run there).
//
// ScanRun(state, host, options) calls the host at the point the run reaches each step, so a
// window that disables a control sees it disabled during the walk.
#pragma once

#include "scan/scan_state.h"

#include <string>

namespace talvek {

class RunHost {
  public:
    virtual ~RunHost() = default;
    virtual std::string DirectoryText() = 0;        // the directory box, unchanged
    virtual void SetDirectoryEnabled(bool on) = 0;  // the directory box and its browse button
    virtual void SetExitEnabled(bool on) = 0;
    virtual void ShowNoDrive() = 0;  // simple box "ERROR: No Drive"
    virtual void ClearRows() = 0;
    virtual void Yield() = 0;    // between entries of the walk
    virtual void Refresh() = 0;  // the list refresh, with the run's sender
};

struct RunOptions {
    unsigned threads = 1;  // 1: the plain sequential walk
    WalkOptions walk;      // how sizes are counted; the defaults give a plain scan
};

enum class RunOutcome { NoDrive, Completed };

RunOutcome ScanRun(ScanState& state, RunHost& host, const RunOptions& options = {});

// "Disk size:N KB" and the like: a label and bytes div 1024.
std::string DiskLine(const char* label, int64_t bytes);

// "Total bytes:N  (M MB )".
std::string TotalLine(int64_t totalBytes);

}  // namespace talvek
