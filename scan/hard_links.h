// Hard links counted once: the files with several links that a scan has counted so far, each with
// the directory it was counted in.
//
// Only files whose link count is above one are ever asked about, so memory grows with them and
// not with the tree. A scan keeps its ledger (ScanState::Links) after the walk, so that a rescan
// of one directory counts against what the rest of the scan counted: it forgets the files counted
// inside that directory's subtree, walks it again, and keeps what the new walk counted.
#pragma once

#include "platform/platform.h"
#include "scan/dirlist.h"

#include <unordered_map>

namespace talvek {

class LinkLedger {
  public:
    using Identity = platform::DirCursor::Identity;

    // True the first time `id` is seen: then its bytes count, in the directory `where`.
    bool FirstSight(const Identity& id, DirList::PathId where) {
        return seen_.try_emplace(id, where).second;
    }
    bool Contains(const Identity& id) const { return seen_.count(id) != 0; }
    size_t size() const { return seen_.size(); }
    void Clear() { seen_ = {}; }

    // Forgets every file counted in a directory for which `dropped(where)` holds.
    template <class Dropped>
    void Forget(Dropped&& dropped) {
        std::erase_if(seen_, [&](const auto& entry) { return dropped(entry.second); });
    }
    // Calls visit(id, where) for every file counted.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& [id, where] : seen_) visit(id, where);
    }

  private:
    struct Hash {
        size_t operator()(const Identity& k) const noexcept {
            return std::hash<uint64_t>()(k.inode * 1000003u ^ k.device);
        }
    };
    std::unordered_map<Identity, DirList::PathId, Hash> seen_;
};

}  // namespace talvek
