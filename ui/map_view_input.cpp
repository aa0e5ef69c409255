// The map view's input: clicks, the double click, keys and the hover, and the input held while a
// zoom is laid out.

#include "ui/map_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <utility>

namespace talvek::ui {

// Prepare runs first, because it may lay out a tree's first picture on the spot, and the input
// then need not wait.
bool MapView::Ready(const Held& input) {
    Prepare();
    // Tiles alone are not enough: while older input is still queued, this one joins the queue
    // behind it.
    if (held_.empty() && &Current() == &tiles_) return true;
    held_.push_back(input);
    // The zoom may have been laid out by another way meanwhile (Tiles, Adopt).
    if (&Current() == &tiles_) Replay();
    // False even when Replay has just run: the input was in the queue, so a caller going on would
    // carry it out twice.
    return false;
}

// In the order they came; those after a held double click's zoom wait again.
void MapView::Replay() {
    // Emptied before the loop, because each handler calls Ready again, which would queue
    // everything anew if held_ still had entries.
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (const Held& h : held) {
        switch (h.kind) {
            case Held::Press:
                Press(h.button, h.pos, h.globalPos);
                break;
            case Held::DoubleClick:
                DoubleClick(h.pos);
                break;
            case Held::Key:
                Key(h.key);
                break;
        }
    }
}

// The event does not outlive this call, so only the values Press needs are passed on, ready to be
// held.
void MapView::mousePressEvent(QMouseEvent* event) {
    Press(event->button(), event->position().toPoint(), event->globalPosition().toPoint());
}

void MapView::Press(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    if (!Ready({.kind = Held::Press, .button = button, .pos = pos, .globalPos = globalPos})) return;
    const MapTree::Node n = DirectoryAt(pos);
    if (n == MapTree::kNone) return;
    // A point on no file, or on the rest of a directory's files, leaves files null, and a right
    // click then asks for the directory's menu.
    const FileHit file = FileAt(pos);
    Select(n);
    if (button != Qt::RightButton) return;
    if (file.files) return Q_EMIT FileMenuRequested(FilePath(file), globalPos);
    Q_EMIT MenuRequested(n, globalPos);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) DoubleClick(event->position().toPoint());
}

void MapView::DoubleClick(QPoint pos) {
    if (!Ready({.kind = Held::DoubleClick, .pos = pos})) return;
    const MapTree::Node n = DirectoryAt(pos);
    if (n != MapTree::kNone) ZoomTo(n);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const MapTree::Node n = DirectoryAt(pos);
    const uint32_t file = FileAt(pos).file;
    // Both are compared, since moving from file 3 to file 4 of one directory changes only the
    // file.
    if (n == hovered_ && file == hoveredFile_) return;
    hovered_ = n;
    hoveredFile_ = file;
    update();
    const QString text = HoverText(pos);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }
}

// Forgetting the hover makes a return to the same tile count as a change, so mouseMoveEvent shows
// its text again.
void MapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = MapTree::kNone;
    hoveredFile_ = MapFileTile::kRest;
    update();
}

void MapView::MoveSelection(MapDirection d) {
    Prepare();
    const std::vector<MapTile>& tiles = Current();
    const int from = TileOf(tiles, selected_);
    // Index 0 is the zoomed directory's own tile, and a negative one means the selection has no
    // tile; the direction is ignored in both cases.
    if (from <= 0) {
        // Nothing below the top chosen yet: start at its largest subdirectory.
        for (size_t i = 1; i < tiles.size(); ++i) {
            if (tiles[i].kind == MapTile::Directory) return Select(tiles[i].node);
        }
        return;
    }
    const int to = NeighbourTile(*tree_, tiles, from, d);
    // Without a neighbour on that side the selection stays.
    if (to >= 0) Select(tiles[static_cast<size_t>(to)].node);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    if (!tree_) return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Backspace:
        case Qt::Key_Menu:
            return Key(event->key());
        case Qt::Key_Escape:
            if (outline_ < 0) return QWidget::keyPressEvent(event);
            // SetOutline emits nothing itself, so the legend learns of it from the signal after
            // it.
            SetOutline(-1);
            Q_EMIT OutlineCleared();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// Zooming in and out needs only the tree; it waits only behind held input, to keep the order.
void MapView::Key(int key) {
    const bool treeOnly = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace;
    // Two quick Backspaces can thus climb two levels without waiting for the first zoom's layout.
    if ((!treeOnly || !held_.empty()) && !Ready({.kind = Held::Key, .key = key})) return;
    switch (key) {
        case Qt::Key_Left:
            return MoveSelection(MapDirection::Left);
        case Qt::Key_Right:
            return MoveSelection(MapDirection::Right);
        case Qt::Key_Up:
            return MoveSelection(MapDirection::Up);
        case Qt::Key_Down:
            return MoveSelection(MapDirection::Down);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return ZoomTo(selected_);
        case Qt::Key_Backspace:
            if (top_ != MapTree::kNone && tree_->Parent(top_) != MapTree::kNone) {
                // ZoomTo changes top_, so the old one is kept to be selected afterwards: Backspace
                // from /a/b shows /a with /a/b selected, and Return goes back in.
                const MapTree::Node was = top_;
                ZoomTo(tree_->Parent(top_));
                Select(was);
            }
            return;
        case Qt::Key_Menu:
            // With no pointer position to use, the menu opens at the tile's centre; a selection
            // that is not laid out gets none.
            if (const QRect r = TileRect(selected_); !r.isEmpty())
                Q_EMIT MenuRequested(selected_, mapToGlobal(r.center()));
            return;
        default:
            return;
    }
}

}  // namespace talvek::ui
