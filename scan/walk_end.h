// How a walk ended, for the scan run.
#pragma once

#include <new>
#include <string>

namespace talvek {

// A walk that ran out of memory ends as after a stop (it sets StopRequested): every directory it
// entered keeps its record and the sizes add up. `path` is the directory it was walking then
// (empty when not even that could be kept: the scan root stands for it).
struct WalkEnd {
    bool outOfMemory = false;
    std::string path;
};

// Runs `f`; true when it ran out of memory. A walk's few places that can do without what `f`
// makes (a filter, the early release of nodes, room made at once) ignore the answer; the others
// hand it to the one place of the walk that decides the cut.
template <class F>
bool RanOutOfMemory(F&& f) {
    try {
        f();
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

}  // namespace talvek
