// How the map colours its tiles: one ColourMode object per tree and choice (folder, kind, age,
// or any other), handed to the view, which hands it to every picture (map_render.h).
//
// A mode is built for one tree once, holds what it needs (per-node classes, a palette) and is
// never changed after: it is read through a shared_ptr<const ColourMode> by the window's thread
// and by the thread that paints a frame at once, so every member is const and touches nothing
// that changes. A mode built for a tree is dropped with the tree (MapView::SetTree takes both).
//
// To add a mode: derive from ColourMode, fill TileColours (one colour per laid-out tile, in the
// tiles' painting order: every tile after the tile that holds it, so a mode may carry a holder's
// colour down), and, to have a legend, Legend and Group. A file tile (a single file shown inside
// its directory's files tile) is coloured by FileColour.
#pragma once

#include "results/treemap_layout.h"
#include "results/treemap_tree.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace talvek::ui {

// One entry of a mode's legend: its text, its colour, and the group its tiles carry (Group).
struct LegendEntry {
    QString label;
    QRgb colour;
    int group;
};

class ColourMode {
  public:
    virtual ~ColourMode() = default;

    // The colour of each of `tiles` into `out` (resized to tiles.size()), in the same order.
    virtual void TileColours(const MapTree& tree, std::span<const MapTile> tiles,
                             std::vector<QRgb>& out) const = 0;
    // A file shown as a tile of its own, by its kind (file_tally.h, KindOf) or its modification
    // time (seconds since 1970 UTC); `holder` is the colour of its directory's files tile. By
    // default a little darker than that.
    virtual QRgb FileColour(std::string_view kind, int64_t mtime, QRgb holder) const;

    // The legend, in the order it is shown; none: the mode has no legend.
    virtual std::vector<LegendEntry> Legend() const { return {}; }
    // The legend group of a tile (LegendEntry::group), -1 for none: a chosen legend entry
    // outlines exactly the tiles of its group.
    virtual int Group(const MapTree& tree, const MapTile& tile) const;
    // The group of a file tile by its kind or modification time; -1 for none.
    virtual int FileGroup(std::string_view kind, int64_t mtime) const;

    // The hover text of a directory's tile; empty: the map's own (its path and sizes).
    virtual QString HoverText(const MapTree& /*tree*/, MapTree::Node /*node*/) const { return {}; }

    // Why this mode cannot colour the tree it was built for (the scan holds no tally of
    // files, say): shown to the user; the tiles are then grey. Empty when it can.
    virtual QString Missing() const { return {}; }
    // The bytes the mode holds for its tree (for the map's memory figures).
    virtual size_t MemoryBytes() const { return 0; }
};

}  // namespace talvek::ui
