#include "results/path_prefetch.h"

namespace talvek {

namespace {

constexpr size_t kStep = 4;      // rows between two levels of one chain
constexpr unsigned kLevels = 4;  // the levels above these are shared and stay in the cache

void Touch(const void* p) { __builtin_prefetch(p, 0, 1); }

}  // namespace

void PathPrefetch::Before(size_t pos) const {
    // Stage 0 asks for the leaf node of the row furthest ahead without reading it. Stage k, on a
    // row kStep nearer, reads the k nodes the earlier stages brought in and asks for the segment
    // of the last and for its parent's node.
    for (unsigned k = 0; k <= kLevels; ++k) {
        const size_t ahead = pos + kStep * (kLevels - k + 1);
        if (ahead >= dirs_.size()) continue;
        DirList::PathId id = dirs_.at(ahead).path;
        if (k == 0) {
            Touch(dirs_.NodeAddress(id));
            continue;
        }
        for (unsigned level = 1; level < k && id != DirList::kNoPath; ++level)
            id = dirs_.Parent(id);
        if (id == DirList::kNoPath) continue;
        Touch(dirs_.Segment(id).data());
        if (const DirList::PathId parent = dirs_.Parent(id); parent != DirList::kNoPath)
            Touch(dirs_.NodeAddress(parent));
    }
}

}  // namespace talvek
