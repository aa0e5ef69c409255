// How a walk ended, for the scan run.
#pragma once

#include <string>

namespace talvek {

// A walk that ran out of memory ends as after a stop (it sets StopRequested): every directory it
// entered keeps its record and the sizes add up. `path` is the directory it was walking then
// (empty when not even that could be kept: the scan root stands for it).
struct WalkEnd {
    bool outOfMemory = false;
    std::string path;
};

}  // namespace talvek
