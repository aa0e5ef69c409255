// The kinds, ages and largest files of one directory's subtree for the details pane, walked
// again on a worker (TallySubtree) with the scan's options, and kept by directory until the
// scan shown changes (a scan, a rescan, a refresh: every engine call ends with a new tree).
//
// One walk at a time: asking for another directory stops the walk under way without waiting for
// it (StoppableJob). While a walk runs, Progress reports its counts a few times a second; when
// it ends, Ready names its directory and Find gives its tally.
#pragma once

#include "scan/dirlist.h"
#include "scan/subtree_tally.h"
#include "scan/walk_progress.h"
#include "ui/stoppable_job.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QTimer;

namespace talvek {
struct ScanState;
}

namespace talvek::ui {

class SubtreeTallies final : public QObject {
    Q_OBJECT

  public:
    // Runs on the worker; polls `stop`. TallySubtree with the engine's thread count by default.
    using Walker = std::function<SubtreeTally(const SubtreeScope& scope, WalkProgress& progress,
                                              const std::atomic<bool>& stop)>;

    explicit SubtreeTallies(QObject* parent = nullptr);

    // The scan the directories are of (nullptr: none); forgets every tally and stops the walk.
    void SetScan(const ScanState* state);
    // The tally of `dir` (its path as the records write it), or nullptr when not walked yet.
    const SubtreeTally* Find(const std::string& dir) const;
    // Walks `dir` (path id `id`) unless its tally is kept or its walk is under way.
    void Request(const std::string& dir, DirList::PathId id);
    // Stops the walk under way, if any.
    void Stop();
    // The directory being walked; empty when none.
    const std::string& Walking() const { return walking_; }

    // For tests: another walk, and until every walk started is over.
    void SetWalker(Walker walker) { walker_ = std::move(walker); }
    void WaitIdle() { job_.WaitAll(); }

  Q_SIGNALS:
    // The walk of `dir` has counted this far.
    void Progress(const std::string& dir, uint64_t dirs, uint64_t files, int64_t bytes);
    void Ready(const std::string& dir);

  private:
    void Tick();

    const ScanState* state_ = nullptr;
    Walker walker_;
    StoppableJob job_;
    std::shared_ptr<WalkProgress> progress_;
    QTimer* timer_;
    std::string walking_;
    std::map<std::string, std::shared_ptr<const SubtreeTally>> kept_;
};

}  // namespace talvek::ui
