#include "results/sort.h"

#include <algorithm>
#include <span>

namespace talvek {

// The slots are stored oldest first, the reverse of front order. A stable descending sort in
// front order is, read backwards, a stable ascending sort in storage order, so that is what the
// merges do.

PassSort::PassSort(DirList& list, size_t mostMerge)
    : list_(list), mostMerge_(std::max<size_t>(mostMerge, 2)) {
    const size_t n = list.size();
    int passes = 0;
    while ((size_t{1} << passes) < n) ++passes;
    needed_ = std::max(passes, 1);
}

namespace {

using Slot = DirList::Slot;

auto KeyLess(bool byTree) {
    return [byTree](const Slot& a, const Slot& b) {
        return byTree ? a.dirsize < b.dirsize : a.rootsize < b.rootsize;
    };
}

// Merges the sorted runs [lo, mid) and [mid, hi) of `slots` in place, stably, through `buffer`,
// which takes a copy of the shorter run only: half the list at most, instead of all of it.
template <typename Less>
void MergeRuns(std::span<Slot> slots, size_t lo, size_t mid, size_t hi, std::vector<Slot>& buffer,
               Less less) {
    if (lo == mid || mid == hi || !less(slots[mid], slots[mid - 1])) return;  // in order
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

bool PassSort::PassOver() const { return pending_.empty() && next_ + width_ >= list_.size(); }

void PassSort::EndPass() {
    ++made_;
    inPass_ = false;
}

size_t PassSort::Work() {
    auto slots = list_.slots();
    const Merge m = pending_.back();
    pending_.pop_back();
    const auto less = KeyLess(byTree_);
    if (m.hi - m.lo <= mostMerge_) {
        MergeRuns(slots, m.lo, m.mid, m.hi, scratch_, less);
        return m.hi - m.lo;
    }
    // Cut the longer run in its middle and find where that slot goes in the other one: what is
    // before both cuts merges on its own, as does what is after them, once the two middle
    // pieces have changed places. Ties stay stable: left-run slots go before equal right-run
    // slots on either side of the cut.
    const auto first = slots.begin();
    size_t i, j;
    if (m.mid - m.lo >= m.hi - m.mid) {
        i = m.lo + (m.mid - m.lo) / 2;
        j = static_cast<size_t>(std::lower_bound(first + m.mid, first + m.hi, slots[i], less) -
                                first);
    } else {
        j = m.mid + (m.hi - m.mid) / 2;
        i = static_cast<size_t>(std::upper_bound(first + m.lo, first + m.mid, slots[j], less) -
                                first);
    }
    std::rotate(first + i, first + m.mid, first + j);
    const size_t cut = i + (j - m.mid);
    pending_.push_back({cut, cut + (m.mid - i), m.hi});
    pending_.push_back({m.lo, i, cut});
    return (m.mid - i) + (j - m.mid);
}

bool PassSort::Step(bool byTree, Clock::time_point until) {
    if (Done()) return true;
    const size_t n = list_.size();
    if (!inPass_) {
        inPass_ = true;
        byTree_ = byTree;
        width_ = size_t{1} << made_;
        next_ = 0;
        pending_.clear();
        // The largest merge's room, once, not a new block each pass.
        scratch_.reserve(std::min(n / 2, mostMerge_ / 2) + 1);
    }
    // Runs of width_ are sorted; a slot list changed since the last step (a nested refresh may
    // have sorted it by the other key) is still merged into a permutation of itself.
    size_t sinceClock = 0;
    while (!PassOver()) {
        if (pending_.empty()) {
            pending_.push_back({next_, next_ + width_, std::min(next_ + 2 * width_, n)});
            next_ += 2 * width_;
        }
        sinceClock += Work();
        // The clock is read once every few thousand slots (or every merge, if they are
        // smaller): the first passes make a merge of two slots at a time.
        if (sinceClock >= std::min<size_t>(4096, mostMerge_)) {
            sinceClock = 0;
            if (Clock::now() >= until && !PassOver()) return false;
        }
    }
    EndPass();
    return true;
}

void PassSort::Pass(bool byTree) {
    while (!Step(byTree, Clock::time_point::max())) {
    }
}

}  // namespace talvek
