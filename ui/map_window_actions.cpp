// The map window's actions on what the user points at: the tiles' menu, a file's menu, Move to
// Trash, the row actions (Explore, Console, Clear, Delete) and the rescan of a directory.
#include "ui/map_window.h"

#include "scan/scan_state.h"
#include "ui/details_tabs.h"
#include "ui/dir_actions.h"
#include "ui/file_menu.h"
#include "ui/trash_actions.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace talvek::ui {

void MapWindow::OpenMenu(MapTree::Node node, QPoint globalPos) {
    if (!tree_ || tree_->Path(node) == DirList::kNoPath) return;
    const std::string path = tree_->PathText(node);
    trash_->setEnabled(path != link_.state->ScanRoot);
    QAction* chosen = menu_->exec(globalPos);
    if (!chosen) return;
    // The menu let events run: a walk may have started and the tree may be another.
    if (!tree_ || tree_->FindPath(path) == MapTree::kNone) return;
    node = tree_->FindPath(path);
    if (chosen == explore_) DoAction(DirAction::Explore, node);
    if (chosen == console_) DoAction(DirAction::Console, node);
    if (chosen == clear_) DoAction(DirAction::Clear, node);
    if (chosen == delete_) DoAction(DirAction::Delete, node);
    if (chosen == rescan_ && link_.actions->MayRescan()) RescanNode(node);
    if (chosen == trash_) MoveToTrash(node);
    if (chosen == undoTrash_) trashActions_->Undo();
}

void MapWindow::OpenFileMenu(const std::string& file, QPoint globalPos) {
    if (!tree_) return;
    // From the event loop, once the view's event is done.
    QTimer::singleShot(0, this, [this, file, globalPos] { fileContext_->Exec(file, globalPos); });
}

void MapWindow::MoveToTrash(MapTree::Node node) {
    if (!tree_) return;
    // The tree is of the scan under the current root (it is dropped when a walk starts).
    trashActions_->Move(link_.state->ScanRoot, tree_->PathText(node));
}

void MapWindow::DoAction(DirAction action, MapTree::Node node) {
    if (!tree_) return;
    // The tree is of the scan under the current root (it is dropped when a walk starts).
    const std::string root = link_.state->ScanRoot;
    link_.actions->Do(action, root, tree_->PathText(node));
}

void MapWindow::RescanNode(MapTree::Node node) {
    if (!tree_ || tree_->Path(node) == DirList::kNoPath) return;
    tabs_->NoteRescan(tree_->PathText(node));
    link_.rescan(tree_->Path(node));
}

}  // namespace talvek::ui
