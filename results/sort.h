// The sort of the list refresh: descending by one size, stable against the current order of
// DirList read from the front, done as a bottom-up merge sort in passes so that a caller can
// yield and check for STOP between passes.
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

  private:
    DirList& list_;
    std::vector<DirList::Slot> scratch_;
    int needed_ = 1;
    int made_ = 0;
};

}  // namespace talvek
