#include "results/sort.h"

#include <algorithm>

namespace talvek {

// The slots are stored oldest first, the reverse of front order. A stable descending sort in
// front order is, read backwards, a stable ascending sort in storage order, so that is what the
// merges do.

PassSort::PassSort(DirList& list) : list_(list) {
    const size_t n = list.size();
    int passes = 0;
    while ((size_t{1} << passes) < n) ++passes;
    needed_ = std::max(passes, 1);
}

void PassSort::Pass(bool byTree) {
    auto slots = list_.slots();
    const size_t n = slots.size();
    const size_t width = size_t{1} << made_;
    ++made_;
    // Runs of `width` are sorted; a slot list changed since the last pass (a nested refresh may
    // have sorted it by the other key) is still merged into a permutation of itself.
    if (width >= n) return;
    scratch_.resize(n);
    auto less = [byTree](const DirList::Slot& a, const DirList::Slot& b) {
        return byTree ? a.dirsize < b.dirsize : a.rootsize < b.rootsize;
    };
    for (size_t lo = 0; lo < n; lo += 2 * width) {
        const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
        std::merge(slots.begin() + lo, slots.begin() + mid, slots.begin() + mid, slots.begin() + hi,
                   scratch_.begin() + lo, less);
    }
    std::copy(scratch_.begin(), scratch_.begin() + n, slots.begin());
}

}  // namespace talvek
