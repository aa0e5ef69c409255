// The folder colours of the map: each top-level directory of the map (each child of the scan
// root) has a colour number, kept for the life of a scan: a rescan may reorder the directories
// and a zoom may show only one of them, and each still keeps the colour it was first given.
//
// Colour numbers become hues (HueOf). The largest directories are numbered first, so that a new
// scan's neighbours differ; a directory new to a scan (a rescan found it) gets the next free
// number. FolderMode is the colour mode (colour_mode.h) that paints with them: the map's default.
// Files shown as tiles of their own belong to no branch: in this mode they are one neutral file
// colour (NeutralFileColour), the same in every directory.
#pragma once

#include "results/treemap_tree.h"
#include "ui/colour_mode.h"

#include <QColor>

#include <memory>
#include <string>
#include <unordered_map>

namespace talvek::ui {

// The colour number of each top-level directory, by its node in one tree.
using MapColours = std::unordered_map<MapTree::Node, int>;

class MapPalette {
  public:
    // Numbers for the top-level directories of `tree`: those they had, by path, and new ones
    // for directories not seen before in this scan.
    std::shared_ptr<const MapColours> For(const MapTree& tree);
    // A new scan: every directory may be numbered afresh.
    void Reset();

  private:
    std::unordered_map<std::string, int> numbers_;
    int next_ = 0;
};

// A colour number's hue, spread by the golden angle so that numbers next to each other differ.
int HueOf(int number);
// A tile of `hue` at `depth` levels below the zoom (1 and more): lightness falls with depth, a
// files tile is paler than its directory's. Hue -1 is grey (the zoomed directory's own files).
QRgb ShadeOf(int hue, unsigned depth, bool files);

// Hues by branch (the zoomed directory's subdirectory a tile lies in): at the scan root each
// top-level directory has its number's hue; zoomed below, every branch lies in one top-level
// directory and has its hue, turned a little for each branch after the largest. `numbers` may be
// null: numbered in the order they are laid out.
std::shared_ptr<const ColourMode> FolderMode(std::shared_ptr<const MapColours> numbers);
// A file tile's colour by folder: a light warm grey.
QRgb NeutralFileColour();

}  // namespace talvek::ui
