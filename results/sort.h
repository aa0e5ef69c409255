// The sort of the list refresh: descending by one size, stable against the current order of
// DirList read from the front, done as a bottom-up merge sort in passes so that a caller can
// yield and check for STOP between passes. Each merge copies out only the shorter of its two
// runs, so the sort needs room for half the slots at most.
#pragma once

#include "scan/dirlist.h"

#include <vector>

namespace talvek {

class PassSort {
  public:
    explicit PassSort(DirList& list);

    // Passes a full sort takes (at least 1, so that every sort makes a first pass).
    int PassesNeeded() const { return needed_; }
    int PassesMade() const { return made_; }
    bool Done() const { return made_ >= needed_; }

    // Merges runs of the next width, comparing tree sizes when byTree, else root sizes.
    void Pass(bool byTree);

    // Bytes held for merging: the shorter run of a merge at most, so about half the list's slots.
    size_t MemoryBytes() const { return scratch_.capacity() * sizeof(DirList::Slot); }

  private:
    DirList& list_;
    std::vector<DirList::Slot> scratch_;
    int needed_ = 1;
    int made_ = 0;
};

}  // namespace talvek
