/*
 * Wraps one DiffScans run and answers questions about single directories from it. The diff fills
 * oldTrees_ by NEW's slot, and the status, change and sorting calls set those sizes against NEW's
 * records.
 */
#include "store/growth.h"

#include <algorithm>

namespace talvek::store {

Growth::Growth(const SaveHeader& oldHeader, const DirList& oldDirs, const SaveHeader& newHeader,
               const DirList& newDirs)
    : newDirs_(&newDirs),
      diff_(DiffScans(oldHeader, oldDirs, newHeader, newDirs, false, &oldTrees_)) {
    if (!diff_.error.empty()) return;
    // Gone rows have no growth, so they sort after every other; the largest loss is last.
    const DiffRows& rows = diff_.rows;
    // Rows run from largest growth to largest loss, so reading them backwards lists the largest
    // loss first.
    for (size_t i = rows.size(); i-- > 0;)
        if (rows[i].mark == DiffChange::kGone) gone_.push_back(static_cast<uint32_t>(i));
}

GrowthStatus Growth::Status(uint32_t slot) const {
    const int64_t old = oldTrees_[slot];
    // The marker is tested before any comparison, since it stands for a missing directory and not
    // for a size.
    if (old == kNoOldTree) return GrowthStatus::kNew;
    const int64_t now = NewTree(slot);
    return now > old   ? GrowthStatus::kGrown
           : now < old ? GrowthStatus::kShrunk
                       : GrowthStatus::kUnchanged;
}

int64_t Growth::OldTree(uint32_t slot) const {
    const int64_t old = oldTrees_[slot];
    // A missing directory counts as 0, so Change() is its whole new size: 500 bytes now gives
    // +500.
    return old == kNoOldTree ? 0 : old;
}

std::vector<uint32_t> Growth::ByGrowth(std::span<const uint32_t> slots) const {
    std::vector<uint32_t> sorted(slots.begin(), slots.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](uint32_t a, uint32_t b) { return Change(a) > Change(b); });
    return sorted;
}

size_t Growth::MemoryBytes() const {
    return diff_.rows.MemoryBytes() + oldTrees_.capacity() * sizeof(int64_t) +
           gone_.capacity() * sizeof(uint32_t);
}

}  // namespace talvek::store
