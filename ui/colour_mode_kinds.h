// The kind and age colour modes (colour_mode.h): each directory tile in the colour of its
// subtree's kind or age class (results/tree_kinds.h), each files tile in that of the directory's
// own files, each file tile in that of its kind; lightness falls with depth as in the folder
// colours. The legend is the scan's largest kinds and "other", or the eight age classes; a
// scan without the kinds and ages (ScanState::DirMains empty) is grey and says why (Missing).
#pragma once

#include "results/treemap_tree.h"
#include "ui/colour_mode.h"

#include <memory>

namespace talvek {
struct ScanState;
}

namespace talvek::ui {

// Built for `tree` of `state`'s records, reading its tally of files and main kinds and ages.
std::shared_ptr<const ColourMode> KindMode(const MapTree& tree, const ScanState& state);
std::shared_ptr<const ColourMode> AgeMode(const MapTree& tree, const ScanState& state);

}  // namespace talvek::ui
