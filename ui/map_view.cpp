/*
 * Shows a directory tree as a picture of tiles and turns mouse and keys into selection and zoom.
 * Changes of size, tree, zoom or look set `layoutDirty_`, and the work waits until a paint or a
 * query needs it. A paint without a picture lays out at once through EnsureLayout; one with an
 * older picture stretches it and has StartJob work on another thread, which hands its result to
 * JobDone on the widget's thread. `tiles_`, `image_` and `laidFor_` describe the same layout and
 * change together, while `generation_` tells a late result from a current one.
 */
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
    // Qt no longer erases the background first, so each way through paintEvent has to cover the
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The job posts to `this`, so it must have ended before the view goes. A JobDone still queued is
// dropped by Qt with its receiver.
MapView::~MapView() { WaitForJob(); }

void MapView::WaitForJob() {
    if (job_.valid()) job_.wait();
    // An empty future makes valid() false, the test for whether a job is under way.
    job_ = {};
}

void MapView::SetTree(const MapTree* tree, MapTree::Node top, MapTree::Node selected) {
    // A job reads the old tree (and its DirList, which may change once this returns).
    WaitForJob();
    // A JobDone of the old tree may already be queued; its number no longer matches, so its tiles
    // are not taken.
    ++generation_;
    // Without a picture the next paint lays out at once instead of stretching the old tree's
    // image, unless Adopt brings one first.
    image_ = QImage();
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
    // Comes after ZoomChanged, so listeners hear of the new top before the new selection.
    Select(node);
}

void MapView::Select(MapTree::Node node) {
    // A listener that selects the same node again ends here, so the signal does not go round in
    // circles.
    if (node == selected_) return;
    selected_ = node;
    update();
    Q_EMIT SelectionChanged(node);
}

const std::vector<MapTile>& MapView::Tiles() {
    EnsureLayout();
    return tiles_;
}

// The widget's area in device pixels: 400 by 300 at a ratio of 1.5 gives 600 by 450.
MapRect MapView::LayoutBounds() const {
    const qreal dpr = devicePixelRatioF();
    return {0, 0, static_cast<float>(width() * dpr), static_cast<float>(height() * dpr)};
}

// Scales the logical band and frame to device pixels: at a ratio of 2 the header is 28 and the
// border 2.
MapLayoutOptions MapView::LayoutOptions() const {
    const auto dpr = static_cast<float>(devicePixelRatioF());
    MapLayoutOptions options;
    options.border = kMapFrame * dpr;
    options.header = kMapLabelBand * dpr;
    return options;
}

// Reads the widget's font, palette and size, so it runs on the widget's thread even when the
// picture is painted on another. `tiles` may be null if the caller sets it before rendering.
MapPicture MapView::Picture(const MapTree* tree, const std::vector<MapTile>* tiles) const {
    const MapRect b = LayoutBounds();
    // A font of its own: copies share the font's engine cache, which is not for two threads at
    // once, and the picture may be painted on another.
    QFont own;
    own.fromString(font().toString());
    return {tree,
            tiles,
            QSize(static_cast<int>(b.w), static_cast<int>(b.h)),
            devicePixelRatioF(),
            palette().color(QPalette::Base),
            own};
}

void MapView::Adopt(std::vector<MapTile> tiles, MapRect bounds, QImage image) {
    const MapRect now = LayoutBounds();
    // The first tile is the top directory's own. A picture for another top or size is dropped and
    // the view stays dirty, so the next paint makes its own. Only the node is compared, so the
    // tiles must come from the tree last given to SetTree.
    if (!tree_ || tiles.empty() || tiles.front().node != top_ || bounds.w != now.w ||
        bounds.h != now.h || image.isNull())
        return;
    tiles_ = std::move(tiles);
    image_ = std::move(image);
    laidFor_ = bounds;
    layoutDirty_ = false;
    update();
}

// What a layout and its picture depend on besides the tree; JobDone compares it with what the job
// was started for.
MapView::Request MapView::Wanted() const {
    return {LayoutBounds(), top_, devicePixelRatioF(), look_};
}

const std::vector<MapTile>& MapView::Current() {
    // Stretched tiles still answer for a new size; after a zoom they name other directories.
    const bool stretched = job_.valid() && !tiles_.empty() && tiles_.front().node == top_;
    if (!stretched) EnsureLayout();
    return tiles_;
}

void MapView::EnsureLayout() {
    if (!layoutDirty_) return;
    // Cleared before the early return too, so a view without a tree counts as laid out and is not
    // tried again.
    layoutDirty_ = false;
    ++generation_;  // a running job's layout would be older than this one
    tiles_.clear();
    laidFor_ = LayoutBounds();
    if (!tree_ || top_ == MapTree::kNone) {
        image_ = QImage();
        return;
    }
    LayoutMap(*tree_, top_, laidFor_, LayoutOptions(), tiles_);
    Render();
}

void MapView::Render() { image_ = RenderMap(Picture(tree_, &tiles_)); }

// The layout and picture on a thread of their own; the result comes back as a queued call.
void MapView::StartJob() {
    // One job at a time: paints during a job change nothing here, and the update() in JobDone asks
    // again if a layout is still due.
    if (job_.valid() || !tree_ || top_ == MapTree::kNone) return;
    const Request wanted = Wanted();
    const MapLayoutOptions options = LayoutOptions();
    MapPicture look = Picture(tree_, nullptr);
    // The thread works on copies and uses `this` only as the receiver of the queued call.
    // `look.tree` is still the caller's tree, which is why SetTree waits for the job.
    job_ = std::async(std::launch::async,
                      [this, wanted, options, look, generation = generation_]() mutable {
                          // Shared with the queued call, which keeps tiles and image alive after
                          // the thread has ended.
                          auto tiles = std::make_shared<std::vector<MapTile>>();
                          LayoutMap(*look.tree, wanted.top, wanted.bounds, options, *tiles);
                          look.tiles = tiles.get();
                          auto image = std::make_shared<QImage>(RenderMap(look));
                          QMetaObject::invokeMethod(
                              this,
                              [this, generation, wanted, tiles, image] {
                                  JobDone(generation, wanted, *tiles, *image);
                              },
                              Qt::QueuedConnection);
                      });
}

void MapView::JobDone(unsigned generation, const Request& made, std::vector<MapTile>& tiles,
                      QImage& image) {
    WaitForJob();
    // The layout was made directly in the meantime, so this result is not needed.
    if (!layoutDirty_) return;
    const Request wanted = Wanted();
    // A picture for an older size of a drag is still nearer than the one shown: it is taken,
    // and the next job starts from the paint it asks for.
    if (generation == generation_ && made.top == wanted.top && made.dpr == wanted.dpr &&
        made.look == wanted.look) {
        tiles_ = std::move(tiles);
        image_ = std::move(image);
        laidFor_ = made.bounds;
        // Stays dirty if the size moved on: a picture made for 600 pixels in a view now 750 wide
        // is shown stretched until the next one.
        layoutDirty_ = !(made == wanted);
    }
    update();
}

// Tiles are in the device pixels they were laid out for; the view may have another size since.
QRectF MapView::Logical(const MapRect& r) const {
    // Also turns device into logical pixels. Laid out 600 wide for a view of 400, a tile at x 300
    // lands at 200; once the view is 500 wide, at 250. An empty layout keeps the factor 1.
    const qreal sx = laidFor_.w > 0 ? width() / static_cast<qreal>(laidFor_.w) : 1;
    const qreal sy = laidFor_.h > 0 ? height() / static_cast<qreal>(laidFor_.h) : 1;
    return {r.x * sx, r.y * sy, r.w * sx, r.h * sy};
}

void MapView::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    if (!tree_) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    // With a picture to show meanwhile, a new layout is made elsewhere.
    if (layoutDirty_ && !image_.isNull()) {
        StartJob();
    } else {
        EnsureLayout();
    }
    if (image_.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Base));
        return;
    }
    if (layoutDirty_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(rect(), image_);
    } else {
        // Drawn at its own size: the image carries the device pixel ratio it was rendered with.
        p.drawImage(0, 0, image_);
    }
    if (const QRect h = TileRect(hovered_); !h.isEmpty() && hovered_ != selected_) {
        p.setPen(QPen(palette().color(QPalette::BrightText), 1));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
        // -1 to stay inside the tile.
        p.drawRect(h.adjusted(0, 0, -1, -1));
    }
    if (const QRect s = TileRect(selected_); !s.isEmpty()) {
        // Two lines, so the mark shows on light and dark tiles alike.
        p.setPen(QPen(Qt::black, 3));
        // Keeps the three-pixel line inside the tile: for one covering 0 to 9 the line is centred
        // on 1 and 8 and covers 0 to 2 and 7 to 9.
        p.drawRect(s.adjusted(1, 1, -2, -2));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(s.adjusted(1, 1, -2, -2));
    }
}

QRect MapView::TileRect(MapTree::Node node) {
    if (node == MapTree::kNone) return {};
    const int i = TileOf(Current(), node);
    if (i < 0) return {};
    // Rounds outwards to whole pixels, then clips to the widget. A node without a tile has
    // returned an empty rectangle above, which callers take as nothing to mark.
    return Logical(tiles_[static_cast<size_t>(i)].rect).toAlignedRect() & rect();
}

MapTree::Node MapView::DirectoryAt(QPoint pos) {
    // Has to come before `laidFor_` is read, as it may make a new layout.
    const auto& tiles = Current();
    if (width() <= 0 || height() <= 0) return MapTree::kNone;
    // The reverse of Logical: view position to the pixels of the layout. A tile of files answers
    // with the directory that holds them.
    const int i = TileAt(tiles, static_cast<float>(pos.x() * laidFor_.w / width()),
                         static_cast<float>(pos.y() * laidFor_.h / height()));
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
    // No update() here, since Qt repaints a resized widget itself; a run of resizes before a paint
    // costs one layout.
    layoutDirty_ = true;
}

void MapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // Counts looks instead of comparing fonts and palettes; a job started with an older count
        // is refused in JobDone.
        ++look_;
        layoutDirty_ = true;
        update();
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    const MapTree::Node n = DirectoryAt(event->position().toPoint());
    if (n == MapTree::kNone) return;
    if (event->button() == Qt::LeftButton) Select(n);
    if (event->button() == Qt::RightButton) {
        // Selected first, so the selection already matches when the menu is asked for.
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
    // Moves within one directory stop here, so repaint and tooltip follow only a change of
    // directory.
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
    Current();
    const int from = TileOf(tiles_, selected_);
    // 0 is the top's own tile, and a negative index means the selection has no tile in this
    // layout.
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
                // ZoomTo overwrites `top_` and selects the parent, so the old top is kept and
                // selected afterwards; Enter then leads back into it.
                const MapTree::Node was = top_;
                ZoomTo(tree_->Parent(top_));
                Select(was);
            }
            return;
        case Qt::Key_Menu:
            // From the keyboard there is no pointer position, so the menu opens at the middle of
            // the selected tile, or not at all when it has none.
            if (const QRect r = TileRect(selected_); !r.isEmpty())
                Q_EMIT MenuRequested(selected_, mapToGlobal(r.center()));
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace talvek::ui
