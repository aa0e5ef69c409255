// The state one scan shares between the walk, the list refresh and a front end.
//
// One ScanState is owned by the front end (the window, or talvek-cli) and lives as long as it.
// The walk and the scan run write it; the refresh reads it. Everything here is used on the
// front end's thread, except:
//   - StopRequested, an atomic any thread may set (a STOP button, a signal handler, a window
//     close) and any walker thread polls;
//   - StatusText, which a walker thread may write while the front end reads it on a timer.
#pragma once

#include "platform/platform.h"
#include "scan/dir_kinds.h"
#include "scan/dirlist.h"
#include "scan/file_tally.h"
#include "scan/hard_links.h"
#include "scan/walk_options.h"
#include "scan/walk_progress.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace talvek {

// The lines of the protocol pane. A front end watches it to show lines as they come.
class Protocol {
  public:
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void LineAdded(const std::string& line) = 0;
        virtual void Cleared() = 0;
    };

    void Add(std::string line);
    void Clear();
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetListener(Listener* l) { listener_ = l; }

  private:
    std::vector<std::string> lines_;
    Listener* listener_ = nullptr;
};

// The status line's text: written by the walk and the refresh, read by a timer.
class StatusText {
  public:
    void Set(std::string text);
    std::string Get() const;

  private:
    mutable std::mutex mutex_;
    std::string text_;
};

// What a scan's figures leave out: a walk that STOP (or a close) ended, and directories it could
// not read (its error lines). Either makes every size and count a lower bound. ScanRun sets it;
// opening a saved scan counts the error lines of its protocol.
struct ScanGaps {
    bool stopped = false;
    size_t unread = 0;  // error lines the walk wrote
    bool Any() const { return stopped || unread > 0; }
};

struct ScanState {
    std::string ScanRoot;
    // Local time of the last START; empty before the first run (the zero date-time value).
    std::optional<platform::TimePoint> StartTime;
    int64_t TotalBytes = 0;
    int64_t TotalOtherBytes = 0;  // the same in the measure not counted (DirList::Slot)
    // How the walk counts; set from RunOptions by the scan run, read by the walks.
    WalkOptions Options;
    std::atomic<bool> StopRequested{false};
    StatusText Status;
    WalkProgress Progress;  // the walk's running counts (scan/walk_progress.h)
    Protocol Log;
    DirList Dirs;
    // With WalkOptions::linksOnce, the files of several links the scan counted, and where: a
    // walk of the scan root starts it afresh, a rescan goes on from it.
    LinkLedger Links;
    // When set before a run, the walk also keeps the largest files, kinds and ages here (the
    // run starts it afresh with the run's start time and the same kept count). Not kept by
    // default: a plain walk does no work per file beyond its sizes.
    std::unique_ptr<FileTally> Files;
    // When set before a run with Files, made afresh by it: every directory's main kind and age
    // (dir_kinds.h), for a front end that colours by them. Not kept otherwise. Shared with the
    // header of a save that carries them (store/save_format.h): opening one adopts its own.
    std::shared_ptr<DirKinds> DirMains;
    ScanGaps Gaps;

    // The clock behind every time line; tests replace it.
    std::function<platform::TimePoint()> Now = [] { return std::chrono::system_clock::now(); };

    // The never-seeded generator behind the status dots: the same sequence every run.
    std::minstd_rand0 DotGenerator;

    // "DATE TIME ( +ELAPSED)" for the current time against StartTime.
    std::string StampSinceStart();
};

}  // namespace talvek
