// The map of growth's figure: two saves of a generated tree of DIRECTORIES directories changed in
// between; NEW opened in the window with its map, then File > Compare With OLD: the time from
// choosing the file to the growth map painted, the longest time the event loop was kept from a
// 1 ms timer meanwhile, and the comparison's bytes per directory.
#pragma once

#include <cstddef>

namespace talvek::bench {

int GrowthCase(size_t directories);

}  // namespace talvek::bench
