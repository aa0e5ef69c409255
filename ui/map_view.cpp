#include "ui/map_view.h"

#include "results/treemap_text.h"
#include "ui/map_render.h"
#include "ui/text_bytes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace talvek::ui {

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MapView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 90);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapView::SetTree(const MapTree* tree, MapTree::Node top, MapTree::Node selected) {
    tree_ = tree;
    top_ = top;
    selected_ = selected;
    hovered_ = MapTree::kNone;
    tiles_.clear();
    layoutDirty_ = true;
    update();
}

void MapView::SetMessage(const QString& message) {
    message_ = message;
    update();
}

void MapView::ZoomTo(MapTree::Node node) {
    if (!tree_ || node == MapTree::kNone || node == top_) return;
    top_ = node;
    layoutDirty_ = true;
    update();
    Q_EMIT ZoomChanged(top_);
    Select(node);
}

void MapView::Select(MapTree::Node node) {
    if (node == selected_) return;
    selected_ = node;
    update();
    Q_EMIT SelectionChanged(node);
}

const std::vector<MapTile>& MapView::Tiles() {
    EnsureLayout();
    return tiles_;
}

MapRect MapView::LayoutBounds() const {
    const qreal dpr = devicePixelRatioF();
    return {0, 0, static_cast<float>(width() * dpr), static_cast<float>(height() * dpr)};
}

MapLayoutOptions MapView::LayoutOptions() const {
    const auto dpr = static_cast<float>(devicePixelRatioF());
    MapLayoutOptions options;
    options.border = kMapFrame * dpr;
    options.header = kMapLabelBand * dpr;
    return options;
}

MapPicture MapView::Picture(const MapTree* tree, const std::vector<MapTile>* tiles) const {
    const MapRect b = LayoutBounds();
    return {tree,
            tiles,
            QSize(static_cast<int>(b.w), static_cast<int>(b.h)),
            devicePixelRatioF(),
            palette().color(QPalette::Base),
            font()};
}

void MapView::Adopt(std::vector<MapTile> tiles, MapRect bounds, QImage image) {
    const MapRect now = LayoutBounds();
    if (!tree_ || tiles.empty() || tiles.front().node != top_ || bounds.w != now.w ||
        bounds.h != now.h || image.isNull())
        return;
    tiles_ = std::move(tiles);
    image_ = std::move(image);
    dpr_ = devicePixelRatioF();
    layoutDirty_ = false;
    update();
}

void MapView::EnsureLayout() {
    if (!layoutDirty_) return;
    layoutDirty_ = false;
    tiles_.clear();
    dpr_ = devicePixelRatioF();
    if (!tree_ || top_ == MapTree::kNone) {
        image_ = QImage();
        return;
    }
    LayoutMap(*tree_, top_, LayoutBounds(), LayoutOptions(), tiles_);
    Render();
}

void MapView::Render() { image_ = RenderMap(Picture(tree_, &tiles_)); }

QRectF MapView::Logical(const MapRect& r) const {
    return {r.x / dpr_, r.y / dpr_, r.w / dpr_, r.h / dpr_};
}

void MapView::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    if (!tree_) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    EnsureLayout();
    if (image_.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Base));
        return;
    }
    p.drawImage(0, 0, image_);
    if (const QRect h = TileRect(hovered_); !h.isEmpty() && hovered_ != selected_) {
        p.setPen(QPen(palette().color(QPalette::BrightText), 1));
        p.drawRect(h.adjusted(0, 0, -1, -1));
    }
    if (const QRect s = TileRect(selected_); !s.isEmpty()) {
        // Two lines, so the mark shows on light and dark tiles alike.
        p.setPen(QPen(Qt::black, 3));
        p.drawRect(s.adjusted(1, 1, -2, -2));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(s.adjusted(1, 1, -2, -2));
    }
}

QRect MapView::TileRect(MapTree::Node node) {
    if (node == MapTree::kNone) return {};
    EnsureLayout();
    const int i = TileOf(tiles_, node);
    if (i < 0) return {};
    return Logical(tiles_[static_cast<size_t>(i)].rect).toAlignedRect() & rect();
}

MapTree::Node MapView::DirectoryAt(QPoint pos) {
    EnsureLayout();
    const int i =
        TileAt(tiles_, static_cast<float>(pos.x() * dpr_), static_cast<float>(pos.y() * dpr_));
    return i < 0 ? MapTree::kNone : tiles_[static_cast<size_t>(i)].node;
}

QString MapView::HoverText(QPoint pos) {
    const MapTree::Node n = DirectoryAt(pos);
    if (n == MapTree::kNone || tree_->Path(n) == DirList::kNoPath) return {};
    std::string path;
    tree_->Dirs().AppendPath(tree_->Path(n), path);
    return FromBytes(
        MapHoverText(path, tree_->RootSize(n), tree_->TreeSize(n), tree_->TreeSize(tree_->Root())));
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutDirty_ = true;
}

void MapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        layoutDirty_ = true;
        update();
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    const MapTree::Node n = DirectoryAt(event->position().toPoint());
    if (n == MapTree::kNone) return;
    if (event->button() == Qt::LeftButton) Select(n);
    if (event->button() == Qt::RightButton) {
        Select(n);
        Q_EMIT MenuRequested(n, event->globalPosition().toPoint());
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const MapTree::Node n = DirectoryAt(event->position().toPoint());
    if (n != MapTree::kNone) ZoomTo(n);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const MapTree::Node n = DirectoryAt(pos);
    if (n == hovered_) return;
    hovered_ = n;
    update();
    const QString text = HoverText(pos);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }
}

void MapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = MapTree::kNone;
    update();
}

void MapView::MoveSelection(MapDirection d) {
    EnsureLayout();
    const int from = TileOf(tiles_, selected_);
    if (from <= 0) {
        // Nothing below the top chosen yet: start at its largest subdirectory.
        for (size_t i = 1; i < tiles_.size(); ++i) {
            if (tiles_[i].kind == MapTile::Directory) return Select(tiles_[i].node);
        }
        return;
    }
    const int to = NeighbourTile(*tree_, tiles_, from, d);
    if (to >= 0) Select(tiles_[static_cast<size_t>(to)].node);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    if (!tree_) return QWidget::keyPressEvent(event);
    switch (event->key()) {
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
                const MapTree::Node was = top_;
                ZoomTo(tree_->Parent(top_));
                Select(was);
            }
            return;
        case Qt::Key_Menu:
            if (const QRect r = TileRect(selected_); !r.isEmpty())
                Q_EMIT MenuRequested(selected_, mapToGlobal(r.center()));
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace talvek::ui
