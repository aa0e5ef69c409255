/*
 * Colours directories in two stages: MapPalette gives each top-level path a lasting number, and
 * painting turns numbers into hues. The palette remembers paths because a node means something in
 * one tree only; For() translates them to the nodes of the tree at hand. Folders holds that
 * result, asks BranchHues for a hue per branch below the zoom, and hands it down to deeper tiles
 * in one pass. That pass needs the zoomed directory's tile first and each holder before what it
 * holds.
 */
#include "ui/map_colours.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace talvek::ui {

std::shared_ptr<const MapColours> MapPalette::For(const MapTree& tree) {
    auto colours = std::make_shared<MapColours>();
    if (tree.empty()) return colours;
    const auto children = tree.Children(tree.Root());
    colours->reserve(children.size());
    std::string path;
    for (const MapTree::Node child : children) {
        path.clear();
        if (tree.Path(child) != DirList::kNoPath) tree.Dirs().AppendPath(tree.Path(child), path);
        // A path seen before keeps its number and uses up none: with a and b at 0 and 1, a rescan
        // that finds b and c leaves b at 1 and gives c 2.
        const auto [it, added] = numbers_.try_emplace(path, next_);
        if (added) ++next_;
        colours->emplace(child, it->second);
    }
    return colours;
}

// Maps already handed out by For() are separate objects and keep their numbers.
void MapPalette::Reset() {
    numbers_.clear();
    next_ = 0;
}

// Numbers 0, 1, 2, 3 give 0, 137, 275 and 52 (412.5 less a full turn).
int HueOf(int number) { return static_cast<int>(std::fmod(number * 137.508, 360.0)); }

QRgb ShadeOf(int hue, unsigned depth, bool files) {
    if (hue < 0) return files ? qRgb(176, 176, 176) : qRgb(128, 128, 128);
    // Each level takes 14 off: depth 1 gives 185, depth 2 gives 171, depth 9 gives 73, and from
    // depth 10 on it stays at 70, so deep tiles keep a visible hue.
    const int light = std::clamp(185 - 14 * (static_cast<int>(std::max(depth, 1U)) - 1), 70, 200);
    if (files) return QColor::fromHsl(hue, 60, std::min(light + 35, 225)).rgb();
    return QColor::fromHsl(hue, 150, light).rgb();
}

namespace {

class BranchHues {
  public:
    BranchHues(const MapTree& tree, const MapColours* numbers, MapTree::Node top)
        : numbers_(numbers) {
        MapTree::Node n = top;
        // Climbs to the ancestor directly below the root, whose number sets the hue of the whole
        // zoom; a zoom at a/b/c stops at a.
        while (n != MapTree::kNone && n != tree.Root() && tree.Parent(n) != tree.Root())
            n = tree.Parent(n);
        atRoot_ = n == MapTree::kNone || n == tree.Root();
        if (!atRoot_) base_ = HueOf(Number(n, 0));
    }
    // The hue of the `i`-th branch, the directory `node`.
    int Next(MapTree::Node node, int i) const {
        if (atRoot_) return HueOf(Number(node, i));
        static constexpr int kTurn[] = {0, 12, -12, 24, -24};
        // Adding 360 keeps the remainder from going negative: base 10 turned by -24 gives 346. The
        // turns repeat after five branches.
        return (base_ + kTurn[i % 5] + 360) % 360;
    }

  private:
    int Number(MapTree::Node node, int fallback) const {
        if (numbers_ == nullptr) return fallback;
        const auto it = numbers_->find(node);
        return it == numbers_->end() ? fallback : it->second;
    }

    const MapColours* numbers_;
    bool atRoot_ = true;
    int base_ = 0;
};

class Folders final : public ColourMode {
  public:
    explicit Folders(std::shared_ptr<const MapColours> numbers) : numbers_(std::move(numbers)) {}

    void TileColours(const MapTree& tree, std::span<const MapTile> tiles,
                     std::vector<QRgb>& out) const override {
        out.resize(tiles.size());
        if (tiles.empty()) return;
        const BranchHues hues(tree, numbers_.get(), tiles.front().node);
        int branches = 0;
        // The hue of every directory tile, found from its holder's (holders come first).
        std::unordered_map<MapTree::Node, int> branchOf;
        branchOf.reserve(tiles.size());
        // Colours by (branch, depth, kind), made once each.
        std::unordered_map<uint64_t, QRgb> made;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const MapTile& t = tiles[i];
            // A hue, not an index; -1 stays for the zoomed directory and its own files tile.
            int branch = -1;
            if (t.depth == 1 && t.kind == MapTile::Directory) {
                branch = hues.Next(t.node, branches++);
            } else if (t.depth >= 1 && !(t.depth == 1 && t.kind == MapTile::Files)) {
                // A files tile carries the node of its own directory, other tiles are looked up by
                // their parent.
                const auto it =
                    branchOf.find(t.kind == MapTile::Files ? t.node : tree.Parent(t.node));
                branch = it == branchOf.end() ? 0 : it->second;
            }
            if (t.kind == MapTile::Directory && t.depth >= 1) branchOf.emplace(t.node, branch);
            const unsigned depth = std::max<unsigned>(t.depth, 1);
            const bool files = t.kind == MapTile::Files;
            // Branch in the upper half, then depth, then the files bit; the +1 lifts grey's -1 to
            // 0. Hue 137, depth 2, files gives 138 above and 5 below.
            const uint64_t key = (static_cast<uint64_t>(branch + 1) << 32) | (depth << 1) | files;
            auto [it, fresh] = made.try_emplace(key, 0);
            if (fresh) it->second = ShadeOf(branch, depth, files);
            out[i] = it->second;
        }
    }
    QRgb FileColour(std::string_view /*kind*/, int64_t /*mtime*/, QRgb /*holder*/) const override {
        return NeutralFileColour();
    }

  private:
    std::shared_ptr<const MapColours> numbers_;
};

}  // namespace

QRgb NeutralFileColour() { return qRgb(0xd9, 0xd6, 0xcf); }

std::shared_ptr<const ColourMode> FolderMode(std::shared_ptr<const MapColours> numbers) {
    return std::make_shared<Folders>(std::move(numbers));
}

}  // namespace talvek::ui
