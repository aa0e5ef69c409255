// The map view's files: which files tiles are large enough to show files, the file tiles laid out
// in them and painted into the picture, and what lies under a point.

#include "ui/map_view.h"

#include "ui/map_render_files.h"

#include <algorithm>
#include <utility>

namespace talvek::ui {

namespace {

// A files tile shows its files from this size on (logical pixels), in at most this many
// directories of a layout, each file from this side on.
constexpr float kHolderSide = 40.0F;
constexpr size_t kMostHolders = 300;
constexpr float kFileSide = 6.0F;

}  // namespace

void MapView::Took() {
    const auto side = static_cast<float>(kHolderSide * devicePixelRatioF());
    holders_ = tree_ ? FileHolders(*tree_, tiles_, LayoutOptions(), side, side, kMostHolders)
                     : std::vector<FileHolder>();
    holderColours_.clear();
    PlaceFiles();
    Q_EMIT LaidOut();
}

void MapView::SetFileLists(FileLists lists) {
    fileLists_ = std::move(lists);
    // Files painted that are no longer to be shown: the picture is made again without them
    // (the lists' owner drops only lists no layout shows, so this is for a new owner's start).
    const bool dropped = std::any_of(placed_.begin(), placed_.end(), [&](const Placed& p) {
        const auto it = fileLists_.find(tiles_[static_cast<size_t>(p.holder.tile)].node);
        return it == fileLists_.end() || it->second != p.files;
    });
    if (dropped && !layoutDirty_) {
        Render();
        holderColours_.clear();
    }
    PlaceFiles();
    update();
}

void MapView::PlaceFiles() {
    placed_.clear();
    if (!tree_ || image_.isNull()) return;
    const auto side = static_cast<float>(kFileSide * devicePixelRatioF());
    std::vector<PlacedFiles> paint;
    for (const FileHolder& h : holders_) {
        const MapTree::Node node = tiles_[static_cast<size_t>(h.tile)].node;
        const auto it = fileLists_.find(node);
        if (it == fileLists_.end() || !it->second) continue;
        Placed p{h, it->second, {}, {}};
        LayoutFiles(*p.files, tree_->RootSize(node), h.area, side * side, p.tiles);
        if (p.tiles.empty()) continue;
        for (const MapFileTile& t : p.tiles) {
            const DirFile* f = t.file == MapFileTile::kRest ? nullptr : &p.files->files[t.file];
            p.groups.push_back(f && mode_ ? mode_->FileGroup(DirFiles::Kind(*f), f->mtime) : -1);
        }
        const auto [colour, fresh] = holderColours_.try_emplace(node, 0);
        if (fresh) colour->second = TileColourIn(image_, h.area);
        placed_.push_back(std::move(p));
    }
    for (const Placed& p : placed_) {
        const MapTree::Node node = tiles_[static_cast<size_t>(p.holder.tile)].node;
        paint.push_back({p.holder.area, holderColours_[node], p.files.get(), &p.tiles});
    }
    PaintFileTiles(image_, paint, mode_.get(), font());
}

std::vector<MapTree::Node> MapView::FileHolderNodes() const {
    std::vector<MapTree::Node> out;
    if (&Current() != &tiles_) return out;
    out.reserve(holders_.size());
    for (const FileHolder& h : holders_) out.push_back(tiles_[static_cast<size_t>(h.tile)].node);
    return out;
}

QPointF MapView::Device(QPoint pos) const {
    if (width() <= 0 || height() <= 0) return {-1, -1};
    return {pos.x() * laidFor_.w / width(), pos.y() * laidFor_.h / height()};
}

MapView::FileHit MapView::FileAt(QPoint pos) const {
    if (&Current() != &tiles_) return {};
    const QPointF d = Device(pos);
    const auto x = static_cast<float>(d.x());
    const auto y = static_cast<float>(d.y());
    for (const Placed& p : placed_) {
        if (!p.holder.area.Contains(x, y)) continue;
        const int i = FileTileAt(p.tiles, x, y);
        if (i < 0 || p.tiles[static_cast<size_t>(i)].file == MapFileTile::kRest) return {};
        return {tiles_[static_cast<size_t>(p.holder.tile)].node,
                p.tiles[static_cast<size_t>(i)].file, p.files.get()};
    }
    return {};
}

std::string MapView::FilePath(const FileHit& hit) const {
    if (!tree_ || !hit.files || hit.file >= hit.files->files.size()) return {};
    std::string path = tree_->PathText(hit.node);
    path += hit.files->Name(hit.files->files[hit.file]);
    return path;
}

std::vector<QRect> MapView::FileRects(MapTree::Node node) const {
    std::vector<QRect> out;
    if (&Current() != &tiles_) return out;
    for (const Placed& p : placed_) {
        if (tiles_[static_cast<size_t>(p.holder.tile)].node != node) continue;
        for (const MapFileTile& t : p.tiles) out.push_back(Logical(t.rect).toAlignedRect());
    }
    return out;
}

QRect MapView::HoveredFileRect() const {
    if (hoveredFile_ == MapFileTile::kRest || &Current() != &tiles_) return {};
    for (const Placed& p : placed_) {
        if (tiles_[static_cast<size_t>(p.holder.tile)].node != hovered_) continue;
        for (const MapFileTile& t : p.tiles)
            if (t.file == hoveredFile_) return Logical(t.rect).toAlignedRect() & rect();
    }
    return {};
}

}  // namespace talvek::ui
