// The map of growth's colour mode (colour_mode.h): each directory's tile by what its tree did
// between the two scans compared (store/growth.h): grew, shrank, came new or stayed, each a
// hue of its own and a legend entry, shaded by depth as the folder colours are.
#pragma once

#include "store/growth.h"
#include "ui/colour_mode.h"

#include <memory>

namespace talvek::ui {

// The hue of each status; -1 (grey) for an unchanged directory.
int GrowthHue(store::GrowthStatus status);

// The mode for the tree of the comparison's NEW records (its nodes are NEW's slots).
std::shared_ptr<const ColourMode> GrowthMode(std::shared_ptr<const store::Growth> growth);

}  // namespace talvek::ui
