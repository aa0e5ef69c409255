#include "results/sort.h"

#include <algorithm>
#include <span>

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

namespace {

using Slot = DirList::Slot;

// Merges the sorted runs [lo, mid) and [mid, hi) of `slots` in place, stably, through `buffer`,
// which takes a copy of the shorter run only: half the list at most, instead of all of it.
template <typename Less>
void MergeRuns(std::span<Slot> slots, size_t lo, size_t mid, size_t hi, std::vector<Slot>& buffer,
               Less less) {
    if (!less(slots[mid], slots[mid - 1])) return;  // already in order
    if (mid - lo <= hi - mid) {
        // Left run out, merged forward: the write position never passes the right run's reads.
        buffer.assign(slots.begin() + lo, slots.begin() + mid);
        auto a = buffer.begin();
        size_t b = mid, out = lo;
        while (a != buffer.end() && b < hi) slots[out++] = less(slots[b], *a) ? slots[b++] : *a++;
        std::copy(a, buffer.end(), slots.begin() + out);
    } else {
        // Right run out, merged backward: on a tie the right run's slot goes last, as forward.
        buffer.assign(slots.begin() + mid, slots.begin() + hi);
        auto b = buffer.end();
        size_t a = mid, out = hi;
        while (b != buffer.begin() && a > lo)
            slots[--out] = less(*(b - 1), slots[a - 1]) ? slots[--a] : *--b;
        std::copy(buffer.begin(), b, slots.begin() + lo);
    }
}

}  // namespace

void PassSort::Pass(bool byTree) {
    auto slots = list_.slots();
    const size_t n = slots.size();
    const size_t width = size_t{1} << made_;
    ++made_;
    // Runs of `width` are sorted; a slot list changed since the last pass (a nested refresh may
    // have sorted it by the other key) is still merged into a permutation of itself.
    if (width >= n) return;
    scratch_.reserve(n / 2 + 1);  // the largest merge's room, once, not a new block each pass
    auto less = [byTree](const Slot& a, const Slot& b) {
        return byTree ? a.dirsize < b.dirsize : a.rootsize < b.rootsize;
    };
    for (size_t lo = 0; lo + width < n; lo += 2 * width)
        MergeRuns(slots, lo, lo + width, std::min(lo + 2 * width, n), scratch_, less);
}

}  // namespace talvek
