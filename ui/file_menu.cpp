/*
 * Shows one reusable menu for a file and carries out the chosen item: copying goes to the
 * clipboard, opening the folder to DirActions, and moving to the trash or undoing that to
 * TrashActions. Exec asks for the scan root after the menu closes, and an empty root cancels
 * everything but the copy.
 */
#include "ui/file_menu.h"

#include "platform/platform.h"
#include "results/tally_rows.h"
#include "ui/dir_actions.h"
#include "ui/text_bytes.h"
#include "ui/trash_actions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace talvek::ui {

FileContextMenu::FileContextMenu(QWidget* window, DirActions* actions, TrashActions* trash,
                                 std::function<std::string()> root)
    : QObject(window),
      actions_(actions),
      trashActions_(trash),
      root_(std::move(root)),
      menu_(new QMenu(window)) {
    menu_->setObjectName(QStringLiteral("FileMenu"));
    openFolder_ = menu_->addAction(QStringLiteral("Open Folder"));
    copyPath_ = menu_->addAction(QStringLiteral("Copy Path"));
    menu_->addSeparator();
    trash_ = menu_->addAction(QStringLiteral("Move to Trash"));
    undoTrash_ = menu_->addAction(QStringLiteral("Undo Move to Trash"));
    // The signal tells of later changes only, so the state at the start is read here.
    undoTrash_->setEnabled(trashActions_->CanUndo());
    connect(trashActions_, &TrashActions::UndoAvailable, undoTrash_, &QAction::setEnabled);
}

QMimeData* FileContextMenu::PathData(const std::string& file) {
    auto* data = new QMimeData;
    const QString text = FromBytes(file);
    data->setText(text);
    // Right for a name that survives the round trip through QString; any other gets its URL from
    // the raw bytes below.
    QUrl url = QUrl::fromLocalFile(text);
    // A name that is not UTF-8 shows with U+FFFD in the text; the URL keeps its bytes.
    if (ToBytes(text) != file) {
        const QByteArray bytes(file.data(), static_cast<qsizetype>(file.size()));
        // A byte 0xE9 becomes %E9, while the slashes stay as they are and still part the path.
        url = QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
    }
    data->setUrls({url});
    return data;
}

void FileContextMenu::Exec(const std::string& file, QPoint globalPos) {
    QAction* chosen = menu_->exec(globalPos);
    if (chosen == nullptr) return;
    // Needs no scan, so it comes before the root is asked for. The clipboard takes ownership of
    // the data.
    if (chosen == copyPath_) return QApplication::clipboard()->setMimeData(PathData(file));
    // The menu let events run: a walk may have started, and then the scan is no longer shown.
    const std::string root = root_();
    if (root.empty()) return;
    if (chosen == openFolder_)
        actions_->Do(DirAction::Explore, root, DirOfFile(file, platform::kSeparator));
    if (chosen == trash_) trashActions_->Move(root, file);
    if (chosen == undoTrash_) trashActions_->Undo();
}

}  // namespace talvek::ui
