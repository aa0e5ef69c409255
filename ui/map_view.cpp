#include "ui/map_view.h"

#include "results/treemap_text.h"
#include "ui/text_bytes.h"

#include <QEvent>
#include <QPainter>

#include <memory>
#include <string>
#include <utility>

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

MapView::~MapView() { job_.Wait(); }

void MapView::SetTree(const MapTree* tree, MapTree::Node top, MapTree::Node selected,
                      std::shared_ptr<const ColourMode> mode) {
    // A job reads the old tree (and its DirList, which may change once this returns).
    job_.Wait();
    ++generation_;
    image_ = QImage();
    tree_ = tree;
    mode_ = std::move(mode);
    outline_ = -1;
    top_ = top;
    selected_ = selected;
    hovered_ = MapTree::kNone;
    held_.clear();
    tiles_.clear();
    ++laidOut_;
    // The lists name the nodes of the old tree.
    fileLists_.clear();
    holders_.clear();
    placed_.clear();
    hoveredFile_ = MapFileTile::kRest;
    layoutDirty_ = true;
    update();
}

void MapView::SetMessage(const QString& message) {
    message_ = message;
    update();
}

void MapView::SetColourMode(std::shared_ptr<const ColourMode> mode) {
    mode_ = std::move(mode);
    outline_ = -1;
    ++look_;
    layoutDirty_ = true;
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
            own,
            mode_};
}

void MapView::Adopt(MapFrame frame) {
    const MapRect now = LayoutBounds();
    if (!tree_ || frame.tiles.empty() || frame.tiles.front().node != top_ ||
        frame.bounds.w != now.w || frame.bounds.h != now.h || frame.image.isNull())
        return;
    tiles_ = std::move(frame.tiles);
    ++laidOut_;
    image_ = std::move(frame.image);
    laidFor_ = frame.bounds;
    layoutDirty_ = false;
    Took();
    update();
    if (!held_.empty()) Replay();
}

// What a layout and its picture depend on besides the tree; JobDone compares it with what the job
// was started for.
MapView::Request MapView::Wanted() const {
    return {LayoutBounds(), top_, devicePixelRatioF(), look_};
}

const std::vector<MapTile>& MapView::Current() const {
    if (!layoutDirty_ || image_.isNull()) return tiles_;
    // Stretched tiles still answer for a new size; after a zoom they name other directories.
    if (!tiles_.empty() && tiles_.front().node == top_) return tiles_;
    return noTiles_;
}

void MapView::Prepare() {
    if (!layoutDirty_ || image_.isNull()) return EnsureLayout();  // a tree's first picture
    if (&Current() != &tiles_) StartJob();
}

void MapView::EnsureLayout() {
    if (!layoutDirty_) return;
    layoutDirty_ = false;
    ++generation_;  // a running job's layout would be older than this one
    tiles_.clear();
    laidFor_ = LayoutBounds();
    if (!tree_ || top_ == MapTree::kNone) {
        image_ = QImage();
        holders_.clear();
        placed_.clear();
        return;
    }
    ++layoutsHere_;
    LayoutMap(*tree_, top_, laidFor_, LayoutOptions(), tiles_);
    ++laidOut_;
    Render();
    Took();
}

void MapView::Render() { image_ = RenderMap(Picture(tree_, &tiles_)); }

// The layout and picture on a thread of their own; the result comes back as a queued call.
void MapView::StartJob() {
    if (job_.Running() || !tree_ || top_ == MapTree::kNone) return;
    const Request wanted = Wanted();
    auto frame = std::make_shared<MapFrame>();
    job_.Start(
        this,
        [frame, look = Picture(tree_, nullptr), wanted, options = LayoutOptions()] {
            *frame = MakeFrame(look, wanted.top, wanted.bounds, options);
        },
        [this, frame, wanted, generation = generation_] { JobDone(generation, wanted, *frame); });
}

void MapView::JobDone(unsigned generation, const Request& made, MapFrame& frame) {
    job_.Wait();
    if (!layoutDirty_) return;
    const Request wanted = Wanted();
    // A picture for an older size of a drag is still nearer than the one shown: it is taken,
    // and the next job starts from the paint it asks for.
    if (generation == generation_ && made.top == wanted.top && made.dpr == wanted.dpr &&
        made.look == wanted.look) {
        tiles_ = std::move(frame.tiles);
        ++laidOut_;
        image_ = std::move(frame.image);
        laidFor_ = made.bounds;
        layoutDirty_ = !(made == wanted);
        Took();
    }
    update();
    if (!held_.empty() && &Current() == &tiles_) Replay();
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
        p.drawImage(0, 0, image_);
    }
    PaintOutline(p);
    if (const QRect f = HoveredFileRect(); !f.isEmpty()) {
        p.setPen(QPen(palette().color(QPalette::BrightText), 1));
        p.drawRect(f.adjusted(0, 0, -1, -1));
    } else if (const QRect h = TileRect(hovered_); !h.isEmpty() && hovered_ != selected_) {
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

QRect MapView::TileRect(MapTree::Node node) const {
    if (node == MapTree::kNone) return {};
    const auto& tiles = Current();
    const int i = TileOf(tiles, node);
    if (i < 0) return {};
    return Logical(tiles[static_cast<size_t>(i)].rect).toAlignedRect() & rect();
}

MapTree::Node MapView::DirectoryAt(QPoint pos) const {
    const auto& tiles = Current();
    if (width() <= 0 || height() <= 0) return MapTree::kNone;
    const int i = TileAt(tiles, static_cast<float>(pos.x() * laidFor_.w / width()),
                         static_cast<float>(pos.y() * laidFor_.h / height()));
    return i < 0 ? MapTree::kNone : tiles[static_cast<size_t>(i)].node;
}

QString MapView::HoverText(QPoint pos) const {
    if (const FileHit hit = FileAt(pos); hit.files)
        return FromBytes(MapFileHoverText(FilePath(hit), hit.files->files[hit.file].size,
                                          tree_->TreeSize(tree_->Root())));
    const MapTree::Node n = DirectoryAt(pos);
    if (n == MapTree::kNone || tree_->Path(n) == DirList::kNoPath) return {};
    if (mode_)
        if (QString text = mode_->HoverText(*tree_, n); !text.isEmpty()) return text;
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

}  // namespace talvek::ui
