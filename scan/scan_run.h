// The scan run behind START: drive check, volume lines, reset, walk, totals, list refresh.
//
// ScanRun(state, host, options) runs on the front end's thread and calls back into the host for
// everything a window shows or owns (the directory box, EXIT, the rows, the message box, the
// refresh). Each host call is made at the point the run reaches it, so a window that disables a
// control sees it disabled during the walk.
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
