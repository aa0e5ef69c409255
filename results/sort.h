// The sort of the list refresh: descending by one size, stable against the current order of
// DirList read from the front, done as a bottom-up merge sort in passes so that a caller can
// yield and check for STOP between passes, and in steps within a pass so that no stretch
// without a yield grows with the list. A merge of more than mostMerge slots is first split
// into two smaller, independent merges (the longer run cut in its middle, the other run where
// that slot belongs, the two middle pieces swapped by a rotation), so a step merges at most
// mostMerge slots; between steps the slots are always a permutation of themselves. Each merge
// copies out only the shorter of its two runs, so the sort needs room for half of mostMerge
// slots at most (and half the list if that is less).
#pragma once

#include "scan/dirlist.h"

#include <chrono>
#include <vector>

namespace talvek {

class PassSort {
  public:
    using Clock = std::chrono::steady_clock;
    // 65,536 slots merge in about 1 ms here.
    static constexpr size_t kMostMerge = size_t{1} << 16;

    explicit PassSort(DirList& list, size_t mostMerge = kMostMerge);

    // Passes a full sort takes (at least 1, so that every sort makes a first pass).
    int PassesNeeded() const { return needed_; }
    // Passes completed.
    int PassesMade() const { return made_; }
    bool Done() const { return made_ >= needed_; }

    // Merges runs of the next width, comparing tree sizes when byTree, else root sizes: the
    // rest of the pass a Step began, with the key it began with.
    void Pass(bool byTree);
    // Goes on with the pass (beginning the next one with byTree as its key), one merge at
    // least and more until `until`; true when the pass is complete.
    bool Step(bool byTree, Clock::time_point until);

    // Bytes held for merging: the shorter run of a merge at most.
    size_t MemoryBytes() const { return scratch_.capacity() * sizeof(DirList::Slot); }

  private:
    struct Merge {
        size_t lo, mid, hi;
    };

    bool PassOver() const;
    void EndPass();
    // Merges or splits the merge on top of pending_; the slots it merged.
    size_t Work();

    DirList& list_;
    size_t mostMerge_;
    std::vector<DirList::Slot> scratch_;
    int needed_ = 1;
    int made_ = 0;
    // The pass under way.
    bool inPass_ = false;
    bool byTree_ = false;
    size_t width_ = 1;
    size_t next_ = 0;  // where the pass's next merge of two runs begins
    std::vector<Merge> pending_;
};

}  // namespace talvek
