// Hard links counted once: the files with several links that a walk has counted so far.
//
// Only files whose link count is above one are ever asked about, so memory grows with them and
// not with the tree.
#pragma once

#include "platform/platform.h"

#include <unordered_set>

namespace talvek {

class LinkLedger {
  public:
    // True the first time `key` is seen: then its bytes count.
    bool FirstSight(const platform::DirCursor::Identity& id) { return seen_.insert(id).second; }
    size_t size() const { return seen_.size(); }

  private:
    struct Hash {
        size_t operator()(const platform::DirCursor::Identity& k) const noexcept {
            return std::hash<uint64_t>()(k.inode * 1000003u ^ k.device);
        }
    };
    std::unordered_set<platform::DirCursor::Identity, Hash> seen_;
};

}  // namespace talvek
