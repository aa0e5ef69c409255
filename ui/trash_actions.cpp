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

}  // namespace

TrashActions::TrashActions(QWidget* window, DirActions* actions)
    : QObject(window), window_(window), actions_(actions) {}

// The walk runs on a thread of its own; this waits in an event loop of its own, which the
// worker's queued call ends. A dialog with Cancel appears only when the walk takes long.
TrashFrees TrashActions::Measure(const std::string& item) {
    std::atomic<bool> stop{false};
    TrashFrees result;
    QEventLoop loop;
    QProgressDialog progress(QStringLiteral("Measuring what the move frees\u2026"),
                             QStringLiteral("Cancel"), 0, 0, window_);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(800);
    connect(&progress, &QProgressDialog::canceled, &loop, [&stop] { stop = true; });
    std::future<void> worker = std::async(std::launch::async, [&] {
        result = WhatTrashFrees(item, &stop);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.wait();
    if (stop) result.error = ECANCELED;
    return result;
}

bool TrashActions::Move(const std::string& root, const std::string& item) {
    if (!actions_->MayDestroy()) return false;
    frees_ = Measure(item);
    if (frees_.error == ECANCELED) return false;
    if (!AskWarningBox(window_, FromBytes(TrashQuestion(item, frees_)))) return false;
    const platform::TrashResult r = platform::MoveToTrash(root, item);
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
    if (moves_.empty()) return false;
    const platform::TrashTicket ticket = moves_.back();
    const platform::TrashResult r = platform::RestoreFromTrash(ticket);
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
