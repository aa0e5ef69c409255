// Prefetching the paths of the rows ahead, for a pass that makes rows in sorted order.
//
// After the sort, neighbouring rows' paths lie anywhere in the path table, and a path is a chain
// of nodes and segments: making a row waits for each of its few cold levels in turn (on a million
// records that is most of the refresh). PathPrefetch reaches them a few rows ahead instead, one
// level further each step, so that the loads of several rows overlap and a row's chain is in the
// cache when it is made. Only the addresses are computed ahead; nothing is changed.
#pragma once

#include "scan/dirlist.h"

#include <cstddef>

namespace talvek {

class PathPrefetch {
  public:
    explicit PathPrefetch(const DirList& dirs) : dirs_(dirs) {}
    // Call once for each position, in order, before its row is made.
    void Before(size_t pos) const;

  private:
    const DirList& dirs_;
};

}  // namespace talvek
