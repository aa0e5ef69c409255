#include "ui/trash_actions.h"

#include "results/trash_text.h"
#include "ui/dir_actions.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>

namespace talvek::ui {

namespace {

// The directory holding `item` (a path ending with the separator or not), ending with one.
std::string ParentOf(const std::string& item) {
    size_t end = item.size();
    while (end > 1 && (item[end - 1] == '/' || item[end - 1] == '\\')) --end;
    while (end > 0 && item[end - 1] != '/' && item[end - 1] != '\\') --end;
    return item.substr(0, end);
}

// Marks a request in progress for its duration.
class InProgress {
  public:
    explicit InProgress(bool& flag) : flag_(flag) { flag_ = true; }
    ~InProgress() { flag_ = false; }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

  private:
    bool& flag_;
};

}  // namespace

TrashActions::TrashActions(QWidget* window, DirActions* actions)
    : QObject(window), window_(window), actions_(actions) {}

// `work` runs on a thread of its own; this waits in an event loop of its own, which the
// worker's queued call ends, so the window serves its events meanwhile. A dialog with Cancel
// (which sets `stop`) appears only when the work takes long.
void TrashActions::AwaitWorker(const QString& what, const std::function<void()>& work,
                               std::atomic<bool>* stop) {
    QEventLoop loop;
    QProgressDialog progress(what, stop ? QStringLiteral("Cancel") : QString(), 0, 0, window_);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(800);
    if (stop) connect(&progress, &QProgressDialog::canceled, &loop, [stop] { *stop = true; });
    std::future<void> worker = std::async(std::launch::async, [&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.wait();
}

TrashFrees TrashActions::Measure(const std::string& item) {
    std::atomic<bool> stop{false};
    TrashFrees result;
    AwaitWorker(
        QStringLiteral("Measuring what the move frees\u2026"),
        [&] { result = WhatTrashFrees(item, &stop); }, &stop);
    if (stop) result.error = ECANCELED;
    return result;
}

bool TrashActions::Move(const std::string& root, const std::string& item) {
    // The waits let events run: a second request meanwhile is not taken.
    if (busy_ || !actions_->MayDestroy()) return false;
    const InProgress busy(busy_);
    frees_ = Measure(item);
    if (frees_.error == ECANCELED) return false;
    // Gone since the scan (a stale row): nothing to ask about; the rescan shows the disk.
    if (frees_.error == ENOENT) {
        ShowErrorBox(window_, FromBytes(TrashRefused(item, "it is no longer there")));
        actions_->NoteChanged(ParentOf(item));
        return false;
    }
    if (!AskWarningBox(window_, FromBytes(TrashQuestion(item, frees_)))) return false;
    // A directory's size for the trash's cache is one more walk: not on the window's thread.
    platform::TrashResult r;
    AwaitWorker(
        QStringLiteral("Moving to the trash\u2026"), [&] { r = platform::MoveToTrash(root, item); },
        nullptr);
    if (r.error != 0) {
        ShowErrorBox(window_, FromBytes(TrashRefused(item, r.reason)));
        return false;
    }
    moves_.push_back(r.ticket);
    Q_EMIT UndoAvailable(true);
    actions_->NoteChanged(ParentOf(item));
    return true;
}

bool TrashActions::Undo() {
    if (busy_ || moves_.empty()) return false;
    const InProgress busy(busy_);
    const platform::TrashTicket ticket = moves_.back();
    platform::TrashResult r;
    AwaitWorker(
        QStringLiteral("Putting back from the trash\u2026"),
        [&] { r = platform::RestoreFromTrash(ticket); }, nullptr);
    if (r.error != 0) {
        ShowErrorBox(window_, FromBytes(UndoRefused(ticket.path, r.reason)));
        return false;
    }
    moves_.pop_back();
    Q_EMIT UndoAvailable(!moves_.empty());
    actions_->NoteChanged(ParentOf(ticket.path));
    return true;
}

}  // namespace talvek::ui
