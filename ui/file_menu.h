// The right-click menu of one file of the scan: Open Folder (the file's directory in the file
// manager, as Explore shows a directory), Copy Path (the clipboard) and Move to Trash with its
// Undo (TrashActions: the question with what the move frees, the refusals, the rescan of the
// file's directory).
//
// A file is named by its full path as the records write it, below the scan root. The map window
// owns one FileContextMenu; a view that shows files (a list, a file's tile) asks it through
// MapWindow::OpenFileMenu with the file's path and the click's global position. The menu lets
// events run: the scan shown may change meanwhile, so the root is asked for again once an entry
// is chosen (`root`: empty when no scan is shown any longer, and then nothing is done).
//
// Runs on the window's thread.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>

class QAction;
class QMenu;
class QMimeData;
class QWidget;

namespace talvek::ui {

class DirActions;
class TrashActions;

class FileContextMenu final : public QObject {
    Q_OBJECT

  public:
    // `window` parents the menu and this; `actions` and `trash` outlive it.
    FileContextMenu(QWidget* window, DirActions* actions, TrashActions* trash,
                    std::function<std::string()> root);

    // Shows the menu for `file` at `globalPos` and does what is chosen.
    void Exec(const std::string& file, QPoint globalPos);

    QMenu* Menu() const { return menu_; }
    QAction* OpenFolderItem() const { return openFolder_; }
    QAction* CopyPathItem() const { return copyPath_; }
    QAction* TrashItem() const { return trash_; }
    QAction* UndoTrashItem() const { return undoTrash_; }

    // What Copy Path puts on the clipboard: the path as text, and as a file URL whose
    // percent-encoding keeps every byte of a name that is not UTF-8.
    static QMimeData* PathData(const std::string& file);

  private:
    DirActions* actions_;
    TrashActions* trashActions_;
    std::function<std::string()> root_;
    QMenu* menu_;
    QAction* openFolder_;
    QAction* copyPath_;
    QAction* trash_;
    QAction* undoTrash_;
};

}  // namespace talvek::ui
