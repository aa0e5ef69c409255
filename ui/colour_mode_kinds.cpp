/*
 * Colours map tiles by a class of file kind or of file age, and supplies the matching legend. Each
 * constructor reads the scan's tally once and fills tables: a number for every node's subtree, one
 * for the directory's own files, and the legend class of each number. Group then goes from a
 * tile's node to its number to its class, and Shade makes the colour from class and depth, for
 * tiles, single files and legend alike. Without a tally only `missing_` is set.
 */
#include "ui/colour_mode_kinds.h"

#include "results/tree_kinds.h"
#include "scan/scan_state.h"
#include "ui/map_colours.h"
#include "ui/text_bytes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvek::ui {

namespace {

// Hues far apart for the largest kinds, largest first; ages from red (new) to violet (old).
constexpr int kKindHues[] = {210, 30, 120, 0, 275, 55, 175, 320, 90, 245};
// Indexed by age class without wrapping round, so it must be at least as long as the list from
// AgeClasses.
constexpr int kAgeHues[] = {0, 25, 50, 100, 170, 210, 260, 310};

// Falls by 14 a level: 185 at depth 1, 171 at 2, 73 at 9, and 70 from 10 on. Depth 0 counts as 1.
int Light(unsigned depth) {
    return std::clamp(185 - 14 * (static_cast<int>(std::max(depth, 1U)) - 1), 70, 200);
}

// A class's hue by depth; a files tile a little paler, but with colour enough to tell its class
// (the folder colours' files tiles are nearly grey).
QRgb ClassShade(int hue, unsigned depth, bool files) {
    if (files) return QColor::fromHsl(hue, 120, std::min(Light(depth) + 25, 215)).rgb();
    return QColor::fromHsl(hue, 150, Light(depth)).rgb();
}

// "other": a greyish sand, by depth as the hues are.
QRgb OtherShade(unsigned depth, bool files) {
    return QColor::fromHsl(40, files ? 15 : 30,
                           files ? std::min(Light(depth) + 35, 225) : Light(depth))
        .rgb();
}

// A mode whose tiles fall into legend classes: class -1 is none (grey), `other_` the rest.
class ClassMode : public ColourMode {
  public:
    // Serves both modes, as Group is virtual. Each tile is coloured from its own node and depth,
    // so the order of the tiles does not matter here.
    void TileColours(const MapTree& tree, std::span<const MapTile> tiles,
                     std::vector<QRgb>& out) const override {
        out.resize(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            const MapTile& t = tiles[i];
            out[i] =
                Shade(Group(tree, t), std::max<unsigned>(t.depth, 1), t.kind == MapTile::Files);
        }
    }
    // A single file is classed by its kind or time, not by a node, and gets the fixed shade of
    // depth 3, lightness 157, whatever the holder's colour.
    QRgb FileColour(std::string_view kind, int64_t mtime, QRgb holder) const override {
        const int g = FileGroup(kind, mtime);
        // The qualified name calls the base version; unqualified, the call would come back here
        // without end.
        return g < 0 ? ColourMode::FileColour(kind, mtime, holder) : Shade(g, 3, false);
    }
    // A label's index is its group number, the one Group returns, so labels cannot be reordered
    // for display alone.
    std::vector<LegendEntry> Legend() const override {
        std::vector<LegendEntry> out;
        for (size_t i = 0; i < labels_.size(); ++i)
            out.push_back({labels_[i], Shade(static_cast<int>(i), 1, false), static_cast<int>(i)});
        return out;
    }
    int Group(const MapTree& /*tree*/, const MapTile& t) const override {
        // The node tables are empty in this case, and indexing them would read past their end.
        if (!missing_.isEmpty()) return -1;
        const uint16_t c = t.kind == MapTile::Files ? own_[t.node] : tree_[t.node];
        return c < classOf_.size() ? classOf_[c] : -1;
    }
    QString Missing() const override { return missing_; }
    size_t MemoryBytes() const override {
        return (tree_.capacity() + own_.capacity()) * sizeof(uint16_t) + classOf_.capacity();
    }

  protected:
    QRgb Shade(int group, unsigned depth, bool files) const {
        if (group < 0) return ShadeOf(-1, depth, files);
        // Must come before hues_ is read: the entry of the rest there is only a placeholder of -1.
        if (group == other_) return OtherShade(depth, files);
        return ClassShade(hues_[static_cast<size_t>(group)], depth, files);
    }
    // By node: the subtree's class number and the directory's own (numbers of the engine's
    // table, or age classes), and the legend class of each number.
    std::vector<uint16_t> tree_;
    std::vector<uint16_t> own_;
    // One signed byte an entry, so legend class numbers must stay below 128.
    std::vector<int8_t> classOf_;
    std::vector<QString> labels_;
    std::vector<int> hues_;
    int other_ = -1;
    QString missing_;
};

class Kinds final : public ClassMode {
  public:
    Kinds(const MapTree& tree, const ScanState& state) {
        if (!state.Files || !state.DirMains || state.DirMains->size() == 0) {
            missing_ = FromBytes(NoTallyText(false));
            return;
        }
        const DirKinds& mains = *state.DirMains;
        // Has to come before Own, which takes the length of own_ from tree_.
        tree_ = SubtreeKinds(tree, mains);
        Own(tree, [&](DirList::PathId p) { return mains.Of(p).kind; });
        std::unordered_map<std::string, int> classes;
        for (const LegendClass& c : KindClasses(*state.Files)) {
            const int i = static_cast<int>(labels_.size());
            labels_.push_back(FromBytes(c.label));
            if (c.kind.empty()) {
                other_ = i;
                hues_.push_back(-1);
            } else {
                classes.emplace(c.kind, i);
                // There are ten hues, so the eleventh kind, i = 10, gets 210 again.
                hues_.push_back(kKindHues[static_cast<size_t>(i) % std::size(kKindHues)]);
            }
        }
        // One entry for every uint16_t value, so any number a node carries is in range; those not
        // set below stay -1 and their tiles grey.
        classOf_.assign(size_t{UINT16_MAX} + 1, -1);
        for (size_t n = 0; n < mains.KindCount(); ++n) {
            const auto it = classes.find(std::string(mains.Name(static_cast<uint16_t>(n))));
            // A kind without its own legend entry joins the rest, or gets -1 when the legend has
            // no rest.
            classOf_[n] = static_cast<int8_t>(it != classes.end() ? it->second : other_);
        }
        classOf_[kOtherKinds] = static_cast<int8_t>(other_);
        names_ = std::move(classes);
    }
    int FileGroup(std::string_view kind, int64_t /*mtime*/) const override {
        if (!missing_.isEmpty()) return -1;
        const auto it = names_.find(std::string(kind));
        return it != names_.end() ? it->second : other_;
    }

  private:
    template <class OwnOf>
    void Own(const MapTree& tree, OwnOf&& ownOf) {
        // Nodes from tree.Records() up have no record to look up and keep this value.
        own_.assign(tree_.size(), kNoKindNumber);
        for (size_t n = 0; n < tree.Records(); ++n)
            own_[n] = ownOf(tree.Path(static_cast<MapTree::Node>(n)));
    }
    // Legend classes by the kind's text, for single files, which come without an engine number.
    std::unordered_map<std::string, int> names_;
};

class Ages final : public ClassMode {
  public:
    Ages(const MapTree& tree, const ScanState& state) {
        if (!state.Files || !state.DirMains || state.DirMains->size() == 0) {
            missing_ = FromBytes(NoTallyText(true));
            return;
        }
        const DirKinds& mains = *state.DirMains;
        const std::vector<uint8_t> ages = SubtreeAges(tree, mains);
        tree_.assign(ages.begin(), ages.end());
        own_.assign(tree_.size(), kNoAge);
        for (size_t n = 0; n < tree.Records(); ++n)
            own_[n] = mains.Of(tree.Path(static_cast<MapTree::Node>(n))).age;
        // Group numbers are the age classes themselves, so this list must hold one label per
        // class, in AgeClass order.
        for (const LegendClass& c : AgeClasses(*state.Files)) {
            hues_.push_back(kAgeHues[labels_.size()]);
            labels_.push_back(FromBytes(c.label));
        }
        classOf_.assign(size_t{UINT8_MAX} + 1, -1);
        for (size_t a = 0; a < kAgeClasses; ++a) classOf_[a] = static_cast<int8_t>(a);
        // With times unknown start_ stays empty, FileGroup gives -1, and a single file takes its
        // holder's colour, darkened.
        if (state.Files->TimesKnown()) start_ = state.Files->start();
    }

    // A file listed from the disk is aged against the scan's start, as the tally aged it.
    int FileGroup(std::string_view /*kind*/, int64_t mtime) const override {
        if (!missing_.isEmpty() || !start_) return -1;
        return static_cast<int>(AgeOf(mtime, *start_));
    }

  private:
    std::optional<int64_t> start_;
};

}  // namespace

// The mode keeps no reference to `tree` or `state`, but its tables are indexed by this tree's
// nodes, so it fits no other tree. The result is not null even without a tally; Missing() tells.
std::shared_ptr<const ColourMode> KindMode(const MapTree& tree, const ScanState& state) {
    return std::make_shared<Kinds>(tree, state);
}

std::shared_ptr<const ColourMode> AgeMode(const MapTree& tree, const ScanState& state) {
    return std::make_shared<Ages>(tree, state);
}

}  // namespace talvek::ui
