// What the row menu's items do to a directory: Explore, Console, Clear and Delete, with their
// questions, error boxes and codes. The list and the map are two ways to choose the directory;
// both hand it here as the path's bytes (ending with the separator), with the scan root it was
// found under (Clear and Delete resolve the directory below it).
//
// Runs on the window's thread; the boxes are modal and let events run.
#pragma once

#include "store/scan_origin.h"

#include <QObject>

#include <string>

class QWidget;

namespace talvek::ui {

enum class DirAction { Explore, Console, Clear, Delete };

class DirActions final : public QObject {
    Q_OBJECT

  public:
    // `window` parents the boxes and owns this.
    explicit DirActions(QWidget* window);

    // True when the action did what it was asked: the helper started, or the directory was
    // cleared or removed. A refused question or a failure (shown in its box) is false.
    bool Do(DirAction action, const std::string& root, const std::string& dir);

    // Where the records the directories come from: a walk (the default), or a saved scan, which
    // may refuse actions (store/scan_origin.h).
    void SetOrigin(store::ScanOrigin origin) { origin_ = std::move(origin); }
    // Whether a rescan may walk a directory of the list; when not, the reason's box was shown.
    bool MayRescan();
    // Whether a directory of the list may be changed on disk (Move to Trash); when not, the
    // reason's box was shown.
    bool MayDestroy();
    // Tells that `dir`'s contents changed on disk through another way than Do (Move to Trash).
    void NoteChanged(const std::string& dir) { Q_EMIT Changed(dir); }

  Q_SIGNALS:
    // The directory's contents may have changed on disk: a confirmed Clear (also one that
    // failed part-way) or a successful Delete. Emitted after its boxes have closed.
    void Changed(const std::string& dir);

  private:
    void ShowErrorCode(int code);
    // False after the reason's box when the list's origin refuses `acting`.
    bool Allowed(store::Acting acting);

    QWidget* window_;
    store::ScanOrigin origin_;
};

}  // namespace talvek::ui
