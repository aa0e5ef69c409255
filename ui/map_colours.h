// Which colour each top-level directory of the map has (each child of the scan root), kept for
// the life of a scan: a rescan may reorder the directories and a zoom may show only one of them,
// and each still keeps the colour it was first given.
//
// Colours are numbers the picture turns into hues (map_render.h). The largest directories are
// numbered first, so that a new scan's neighbours differ; a directory new to a scan (a rescan
// found it) gets the next free number.
#pragma once

#include "results/treemap_tree.h"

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

}  // namespace talvek::ui
