/*
 * Groups path ids by parent with a counting sort, then sorts each group by segment. first_ holds
 * the group boundaries and children_ the ids; Children cuts out one group and Find searches it by
 * halves.
 */
#include "store/child_index.h"

#include <algorithm>

namespace talvek::store {

ChildIndex::ChildIndex(const DirList& dirs) : dirs_(dirs) {
    const size_t n = dirs.PathCount();
    // Block n holds the top paths.
    auto block = [&](DirList::PathId id) {
        const DirList::PathId p = dirs.Parent(id);
        return p == DirList::kNoPath ? n : p;
    };
    // Counts go one place to the right, so the running sum leaves block p's start in first_[p].
    // With path 0 on top and 1 and 2 below it, counts 0 2 0 0 1 become 0 2 2 2 3: block 0 is [0,
    // 2), the top block 3 is [2, 3).
    first_.assign(n + 2, 0);
    for (size_t id = 0; id < n; ++id) ++first_[block(static_cast<DirList::PathId>(id)) + 1];
    for (size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    children_.resize(n);
    // Write positions advance in a copy, because first_ must keep the boundaries.
    std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
    for (size_t id = 0; id < n; ++id)
        children_[fill[block(static_cast<DirList::PathId>(id))]++] =
            static_cast<DirList::PathId>(id);
    // Ids ascend within each block, so a stable sort keeps equal segments in listing order.
    for (size_t p = 0; p <= n; ++p)
        std::stable_sort(children_.begin() + first_[p], children_.begin() + first_[p + 1],
                         [&](DirList::PathId a, DirList::PathId b) {
                             return dirs.Segment(a) < dirs.Segment(b);
                         });
}

std::span<const DirList::PathId> ChildIndex::Children(DirList::PathId parent) const {
    const size_t p = parent == DirList::kNoPath ? dirs_.PathCount() : parent;
    return std::span<const DirList::PathId>(children_).subspan(first_[p],
                                                               first_[p + 1] - first_[p]);
}

DirList::PathId ChildIndex::Find(DirList::PathId parent, std::string_view segment) const {
    const auto kids = Children(parent);
    const auto it = std::lower_bound(
        kids.begin(), kids.end(), segment,
        [&](DirList::PathId id, std::string_view s) { return dirs_.Segment(id) < s; });
    return it != kids.end() && dirs_.Segment(*it) == segment ? *it : DirList::kNoPath;
}

bool ChildIndex::HasRepeats() const {
    // Sorting put equal segments side by side, so comparing neighbours is enough; the parent test
    // separates adjoining blocks.
    for (size_t i = 1; i < children_.size(); ++i)
        if (dirs_.Parent(children_[i]) == dirs_.Parent(children_[i - 1]) &&
            dirs_.Segment(children_[i]) == dirs_.Segment(children_[i - 1]))
            return true;
    return false;
}

}  // namespace talvek::store
