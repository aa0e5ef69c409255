#include "ui/map_view.h"

#include "results/treemap_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace talvek::ui {

namespace {

// The band at the top of an open directory that holds its label, and the frame around its
// children, in logical pixels.
constexpr int kLabelBand = 14;
constexpr float kFrame = 1.0F;
// Labels need this much room.
constexpr int kLabelMinWidth = 28;

// Hues by branch (the zoomed directory's subdirectory a tile lies in), spread by the golden
// angle so that neighbours differ; lightness falls with depth. The files of the zoomed directory
// itself are grey.
QRgb TileColour(int branch, unsigned depth, bool files) {
    if (branch < 0) return files ? qRgb(176, 176, 176) : qRgb(128, 128, 128);
    const int hue = static_cast<int>(std::fmod(branch * 137.508, 360.0));
    const int light = std::clamp(185 - 14 * static_cast<int>(depth - 1), 70, 200);
    if (files) return QColor::fromHsl(hue, 60, std::min(light + 35, 225)).rgb();
    return QColor::fromHsl(hue, 150, light).rgb();
}

bool Dark(QRgb c) { return qGray(c) < 128; }

}  // namespace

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

void MapView::EnsureLayout() {
    if (!layoutDirty_) return;
    layoutDirty_ = false;
    tiles_.clear();
    dpr_ = devicePixelRatioF();
    if (!tree_ || top_ == MapTree::kNone) {
        image_ = QImage();
        return;
    }
    const qreal dpr = dpr_;
    const MapRect bounds{0, 0, static_cast<float>(width() * dpr),
                         static_cast<float>(height() * dpr)};
    MapLayoutOptions options;
    options.border = kFrame * static_cast<float>(dpr);
    options.header = kLabelBand * static_cast<float>(dpr);
    LayoutMap(*tree_, top_, bounds, options, tiles_);
    Render();
}

// Fills every tile into the image, holders first, so each pixel ends with its innermost tile.
void MapView::Render() {
    const QSize size(static_cast<int>(width() * dpr_), static_cast<int>(height() * dpr_));
    if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
    image_.setDevicePixelRatio(dpr_);
    image_.fill(palette().color(QPalette::Base));
    // The branch of every directory tile, found from its holder's (holders come first).
    std::unordered_map<MapTree::Node, int> branchOf;
    branchOf.reserve(tiles_.size());
    const int iw = image_.width();
    const int ih = image_.height();
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    // Colours by (branch, depth, kind), made once each.
    std::unordered_map<uint64_t, QRgb> colours;
    for (const MapTile& t : tiles_) {
        int branch = -1;
        if (t.depth == 1 && t.kind == MapTile::Directory) {
            branch = static_cast<int>(branchOf.size());
        } else if (t.depth >= 1 && !(t.depth == 1 && t.kind == MapTile::Files)) {
            const auto it =
                branchOf.find(t.kind == MapTile::Files ? t.node : tree_->Parent(t.node));
            branch = it == branchOf.end() ? 0 : it->second;
        }
        if (t.kind == MapTile::Directory && t.depth >= 1) branchOf.emplace(t.node, branch);
        const unsigned depth = std::max<unsigned>(t.depth, 1);
        const bool files = t.kind == MapTile::Files;
        const uint64_t key = (static_cast<uint64_t>(branch + 1) << 32) | (depth << 1) | files;
        auto [it, made] = colours.try_emplace(key, 0);
        if (made) it->second = TileColour(branch, depth, files);
        const QRgb colour = it->second;
        const int x0 = std::clamp(static_cast<int>(std::lround(t.rect.x)), 0, iw);
        const int x1 = std::clamp(static_cast<int>(std::lround(t.rect.x + t.rect.w)), 0, iw);
        const int y0 = std::clamp(static_cast<int>(std::lround(t.rect.y)), 0, ih);
        const int y1 = std::clamp(static_cast<int>(std::lround(t.rect.y + t.rect.h)), 0, ih);
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            std::fill(line + x0, line + x1, colour);
        }
    }
    PaintLabels();
}

QRectF MapView::Logical(const MapRect& r) const {
    return {r.x / dpr_, r.y / dpr_, r.w / dpr_, r.h / dpr_};
}

QString MapView::NameOf(MapTree::Node node) const {
    const DirList::PathId id = tree_->Path(node);
    if (id == DirList::kNoPath) return {};
    std::string_view seg = tree_->Dirs().Segment(id);
    if (tree_->Dirs().Parent(id) == DirList::kNoPath) {
        // A whole path (the scan root): its own text.
    } else if (!seg.empty()) {
        seg.remove_suffix(1);  // the separator
    }
    return QString::fromUtf8(seg.data(), static_cast<qsizetype>(seg.size()));
}

// Labels go into the image too: they change only with the layout.
void MapView::PaintLabels() {
    QPainter p(&image_);
    p.setFont(font());
    const QFontMetrics fm(font());
    for (const MapTile& t : tiles_) {
        if (t.kind != MapTile::Directory) continue;
        const QRectF r = Logical(t.rect);
        if (r.width() < kLabelMinWidth || r.height() < fm.height()) continue;
        // An open directory has a band for its label only when it is large enough (see the
        // layout's header rule); otherwise its children cover the place.
        if (t.open && (r.height() < 3 * kLabelBand || r.width() < 3 * kLabelBand)) continue;
        const QRgb under =
            image_.pixel(static_cast<int>(t.rect.x + t.rect.w / 2), static_cast<int>(t.rect.y) + 1);
        p.setPen(Dark(under) ? Qt::white : Qt::black);
        const QRectF text = r.adjusted(3, 0, -3, 0);
        p.drawText(QRectF(text.x(), text.y(), text.width(), kLabelBand),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(NameOf(t.node), Qt::ElideRight, static_cast<int>(text.width())));
    }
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
    const std::string text =
        MapHoverText(path, tree_->RootSize(n), tree_->TreeSize(n), tree_->TreeSize(tree_->Root()));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
