#include "results/treemap_layout.h"

#include "results/treemap_squarify.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvek {

namespace {

struct Item {
    double size;
    MapTree::Node node;
    MapTile::Kind kind;
};

class Layout {
  public:
    Layout(const MapTree& tree, const MapLayoutOptions& options, std::vector<MapTile>& tiles)
        : tree_(tree), o_(options), tiles_(tiles) {}

    // Lays out the children and files of the directory tile `index` inside `area`.
    void Fill(size_t index, MapRect area);

  private:
    double Gather(MapTree::Node node, double area);
    void Squarify(MapRect area, double scale, uint16_t depth);
    void Emit(const Item& item, MapRect r, uint16_t depth);

    const MapTree& tree_;
    const MapLayoutOptions& o_;
    std::vector<MapTile>& tiles_;
    std::vector<Item> items_;  // reused for every directory
};

// The items of a directory, largest first, down to the first that would cover less than
// `minSize` (the rest are smaller still). Returns the size the items share the area by.
double Layout::Gather(MapTree::Node node, double area) {
    items_.clear();
    const double whole = static_cast<double>(tree_.TreeSize(node));
    const double minSize = whole > 0 ? o_.minArea * whole / area : 0;
    const double files = static_cast<double>(tree_.RootSize(node));
    bool filesPlaced = files <= 0;
    double sum = 0;
    const auto children = tree_.Children(node);
    const auto sizes = tree_.ChildSizes(node);
    for (size_t i = 0; i < children.size(); ++i) {
        const MapTree::Node c = children[i];
        const double size = static_cast<double>(sizes[i]);
        if (!filesPlaced && files > size) {
            items_.push_back({files, node, MapTile::Files});
            sum += files;
            filesPlaced = true;
        }
        if (size <= 0 || size < minSize) break;
        items_.push_back({size, c, MapTile::Directory});
        sum += size;
    }
    if (!filesPlaced) {
        items_.push_back({files, node, MapTile::Files});
        sum += files;
    }
    // Records that do not add up (a list not made by one walk) still fit their rectangle.
    return std::max(whole, sum);
}

void Layout::Fill(size_t index, MapRect area) {
    const MapTile parent = tiles_[index];
    if (area.w <= 0 || area.h <= 0 || static_cast<double>(area.w) * area.h < o_.minArea) return;
    const double pixels = static_cast<double>(area.w) * area.h;
    const double total = Gather(parent.node, pixels);
    // A directory with nothing but its files is shown by its own tile.
    if (items_.size() == 1 && items_.front().kind == MapTile::Files) return;
    if (total <= 0 || items_.empty()) return;
    tiles_[index].open = true;
    Squarify(area, pixels / total, parent.depth + 1);
}

void Layout::Emit(const Item& item, MapRect r, uint16_t depth) {
    if (static_cast<double>(r.w) * r.h < o_.minArea) return;
    tiles_.push_back({r, item.node, depth, item.kind, false});
}

void Layout::Squarify(MapRect area, double scale, uint16_t depth) {
    talvek::Squarify(
        items_.size(), [&](size_t k) { return items_[k].size * scale; }, area, o_.minArea,
        [&](size_t k, MapRect r) { Emit(items_[k], r, depth); });
}

}  // namespace

MapRect InnerRect(MapRect r, const MapLayoutOptions& o) {
    float top = o.border;
    if (o.header > 0 && r.h >= 3 * o.header && r.w >= 3 * o.header) top += o.header;
    return {r.x + o.border, r.y + top, r.w - 2 * o.border, r.h - top - o.border};
}

std::vector<MapTile> LayoutMap(const MapTree& tree, MapTree::Node top, MapRect bounds,
                               const MapLayoutOptions& options) {
    std::vector<MapTile> tiles;
    LayoutMap(tree, top, bounds, options, tiles);
    return tiles;
}

void LayoutMap(const MapTree& tree, MapTree::Node top, MapRect bounds,
               const MapLayoutOptions& options, std::vector<MapTile>& tiles) {
    tiles.clear();
    if (top == MapTree::kNone || bounds.w <= 0 || bounds.h <= 0) return;
    tiles.push_back({bounds, top, 0, MapTile::Directory, false});
    Layout layout(tree, options, tiles);
    // Breadth first over the tiles as they are made: the vector is its own work list.
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].kind == MapTile::Directory) layout.Fill(i, InnerRect(tiles[i].rect, options));
}

int TileAt(const std::vector<MapTile>& tiles, float x, float y) {
    for (size_t i = tiles.size(); i-- > 0;)
        if (tiles[i].rect.Contains(x, y)) return static_cast<int>(i);
    return -1;
}

int TileOf(const std::vector<MapTile>& tiles, MapTree::Node node) {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].node == node && tiles[i].kind == MapTile::Directory)
            return static_cast<int>(i);
    return -1;
}

int NeighbourTile(const MapTree& tree, const std::vector<MapTile>& tiles, int from,
                  MapDirection direction) {
    if (from < 0 || static_cast<size_t>(from) >= tiles.size()) return -1;
    const MapTile& f = tiles[static_cast<size_t>(from)];
    const MapTree::Node parent = tree.Parent(f.node);
    const float cx = f.rect.x + f.rect.w / 2;
    const float cy = f.rect.y + f.rect.h / 2;
    int best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const MapTile& t = tiles[i];
        if (static_cast<int>(i) == from || t.kind != MapTile::Directory || t.depth != f.depth ||
            tree.Parent(t.node) != parent)
            continue;
        // How far the candidate lies in the wanted direction (its near edge past our centre),
        // and how far off that line.
        const bool across = direction == MapDirection::Left || direction == MapDirection::Right;
        const bool back = direction == MapDirection::Left || direction == MapDirection::Up;
        const float lo = across ? t.rect.x : t.rect.y;
        const float hi = lo + (across ? t.rect.w : t.rect.h);
        const float centre = across ? cx : cy;
        const double ahead = back ? centre - hi : lo - centre;
        const double aside = across ? std::abs(t.rect.y + t.rect.h / 2 - cy)
                                    : std::abs(t.rect.x + t.rect.w / 2 - cx);
        if (ahead < -0.01) continue;
        const double score = ahead + 2 * aside;
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace talvek
