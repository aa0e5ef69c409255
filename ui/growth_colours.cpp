/*
 * Colours the map's tiles, fills its legend and writes its hover text from a comparison of two
 * scans. Growing looks up a node's status in the shared Growth, GrowthHue turns the status into a
 * hue, and ShadeOf makes the final colour from hue, depth and tile kind. Tiles and legend both go
 * through GrowthHue, so a hue changed there changes in both. GrowthMode hands the mode out as a
 * plain ColourMode.
 */
#include "ui/growth_colours.h"

#include "results/growth_text.h"
#include "ui/map_colours.h"
#include "ui/text_bytes.h"

#include <algorithm>

namespace talvek::ui {

namespace {

using store::GrowthStatus;

class Growing final : public ColourMode {
  public:
    explicit Growing(std::shared_ptr<const store::Growth> growth) : growth_(std::move(growth)) {}

    void TileColours(const MapTree& tree, std::span<const MapTile> tiles,
                     std::vector<QRgb>& out) const override {
        out.resize(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            const MapTile& t = tiles[i];
            // Depth 0 is raised to 1, so the outermost tile takes the first level's shade, the one
            // Legend draws with.
            out[i] = ShadeOf(GrowthHue(StatusOf(tree, t.node)), std::max<unsigned>(t.depth, 1),
                             t.kind == MapTile::Files);
        }
    }

    std::vector<LegendEntry> Legend() const override {
        std::vector<LegendEntry> legend;
        // Each entry carries its status as an int, the same number Group returns for a tile, so
        // the two must keep the same cast for entries and tiles to match.
        for (const auto& [status, label] :
             {std::pair{GrowthStatus::kGrown, "Grew"}, std::pair{GrowthStatus::kShrunk, "Shrank"},
              std::pair{GrowthStatus::kNew, "New"},
              std::pair{GrowthStatus::kUnchanged, "Unchanged"}})
            legend.push_back({QString::fromLatin1(label), ShadeOf(GrowthHue(status), 1, false),
                              static_cast<int>(status)});
        return legend;
    }

    int Group(const MapTree& tree, const MapTile& tile) const override {
        return static_cast<int>(StatusOf(tree, tile.node));
    }

    QString HoverText(const MapTree& tree, MapTree::Node n) const override {
        // Nodes from Records() on have no figures in growth_, so the text stays empty and no index
        // past the records is looked up.
        if (n >= tree.Records()) return {};
        return FromBytes(GrowthHoverText(tree.PathText(n), growth_->OldTree(n), growth_->NewTree(n),
                                         growth_->Status(n) == GrowthStatus::kNew));
    }

  private:
    // The holding node of a list with several tops has no record: it stands unchanged.
    GrowthStatus StatusOf(const MapTree& tree, MapTree::Node n) const {
        return n < tree.Records() ? growth_->Status(n) : GrowthStatus::kUnchanged;
    }

    std::shared_ptr<const store::Growth> growth_;
};

}  // namespace

int GrowthHue(GrowthStatus status) {
    switch (status) {
        case GrowthStatus::kGrown:
            return 0;  // red: where the space went
        case GrowthStatus::kShrunk:
            return 210;  // blue
        case GrowthStatus::kNew:
            return 40;  // amber
        case GrowthStatus::kUnchanged:
            break;
    }
    return -1;
}

std::shared_ptr<const ColourMode> GrowthMode(std::shared_ptr<const store::Growth> growth) {
    return std::make_shared<Growing>(std::move(growth));
}

}  // namespace talvek::ui
