/*
 * Walks one directory's subtree on a worker and keeps the finished tally by directory. Request
 * starts the job and a timer, whose ticks read the walk's shared counters and emit Progress. The
 * completion callback runs on this object's thread, so kept_ needs no lock.
 */
#include "ui/subtree_tally_job.h"

#include "scan/walk.h"

#include <QTimer>

#include <utility>

namespace talvek::ui {

namespace {

SubtreeTally WalkWithDefaultThreads(const SubtreeScope& scope, WalkProgress& progress,
                                    const std::atomic<bool>& stop) {
    return TallySubtree(scope, DefaultWalkThreads(), progress, stop);
}

}  // namespace

SubtreeTallies::SubtreeTallies(QObject* parent)
    : QObject(parent), walker_(WalkWithDefaultThreads), timer_(new QTimer(this)) {
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &SubtreeTallies::Tick);
}

void SubtreeTallies::SetScan(const ScanState* state) {
    // Comes before the clear, so that a walk of the old scan cannot add its tally afterwards.
    Stop();
    state_ = state;
    kept_.clear();
}

const SubtreeTally* SubtreeTallies::Find(const std::string& dir) const {
    const auto it = kept_.find(dir);
    return it == kept_.end() ? nullptr : it->second.get();
}

void SubtreeTallies::Request(const std::string& dir, DirList::PathId id) {
    if (!state_ || Find(dir) || (dir == walking_ && job_.Running())) return;
    Stop();
    walking_ = dir;
    // Counters and result are new for each walk, because a stopped one may still be writing to its
    // own.
    progress_ = std::make_shared<WalkProgress>();
    auto result = std::make_shared<SubtreeTally>();
    job_.Start(
        this,
        [result, progress = progress_, scope = SubtreeScopeOf(*state_, id), walker = walker_](
            const std::atomic<bool>& stop) { *result = walker(scope, *progress, stop); },
        [this, result, dir] {
            timer_->stop();
            walking_.clear();
            // Stored before Ready is emitted, so a slot can call Find at once.
            kept_[dir] = result;
            Q_EMIT Ready(dir);
        });
    timer_->start();
    Tick();
}

void SubtreeTallies::Stop() {
    job_.Stop();
    timer_->stop();
    walking_.clear();
}

void SubtreeTallies::Tick() {
    // progress_ outlasts its walk; an empty walking_ is what tells that none is under way.
    if (!progress_ || walking_.empty()) return;
    Q_EMIT Progress(walking_, progress_->dirs.load(std::memory_order_relaxed),
                    progress_->files.load(std::memory_order_relaxed),
                    progress_->bytes.load(std::memory_order_relaxed));
}

}  // namespace talvek::ui
