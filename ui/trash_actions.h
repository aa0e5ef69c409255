// Move to Trash from the map, and its Undo: the question with what the move frees (measured on a
// worker while the window serves its events, cancellable when it takes long), the move, and the
// moves kept for Undo, latest first. After a move or an undo the item's parent directory is
// handed to DirActions as changed, so the main window rescans it and the list and map follow.
//
// Runs on the window's thread; the boxes are modal and let events run.
#pragma once

#include "platform/trash.h"
#include "scan/trash_frees.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class QString;
class QWidget;

namespace talvek::ui {

class DirActions;

class TrashActions final : public QObject {
    Q_OBJECT

  public:
    // `window` parents the boxes and owns this; `actions` outlives it.
    TrashActions(QWidget* window, DirActions* actions);

    // `item` is a directory of the scan under `root` (its path ending with the separator) or a
    // file. True when it was moved; a refused question or a refusal (shown in its box) is false.
    // An item gone since the scan is refused without a question, and its parent rescanned.
    bool Move(const std::string& root, const std::string& item);

    bool CanUndo() const { return !moves_.empty(); }
    bool Busy() const { return busy_; }
    // Puts the latest move's item back; true when it went back. A refusal is shown and the move
    // stays for another try.
    bool Undo();

    // What the last question showed (for tests and the status line).
    const TrashFrees& LastFrees() const { return frees_; }

  Q_SIGNALS:
    void UndoAvailable(bool available);

  private:
    void AwaitWorker(const QString& what, const std::function<void()>& work,
                     std::atomic<bool>* stop);
    TrashFrees Measure(const std::string& item);

    QWidget* window_;
    DirActions* actions_;
    std::vector<platform::TrashTicket> moves_;
    TrashFrees frees_;
    bool busy_ = false;
};

}  // namespace talvek::ui
