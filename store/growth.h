// What a map of growth shows of two scans: for every directory of NEW its old and new tree
// size, the change and whether it grew, shrank, is new or stayed; the directories gone since
// OLD; the total change; and the rows `talvek-cli --diff` writes (DiffScans, unwritten).
//
// Contract: built by one DiffScans (the linear pairing of tree_pairing.h), so it costs what
// the rows cost plus 8 bytes per directory of NEW (OLD's tree size). NEW's records are read
// while it lives and must not change meanwhile; OLD's may go once it is made. Sizes are in
// the measure NEW counted. Plain data: it may be made on one thread and read on another.
#pragma once

#include "scan/dirlist.h"
#include "store/diff.h"
#include "store/save_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace talvek::store {

enum class GrowthStatus : uint8_t { kUnchanged, kGrown, kShrunk, kNew };

class Growth {
  public:
    // Compares OLD with NEW; Error() says why the two cannot be compared (and then nothing else
    // is filled in).
    Growth(const SaveHeader& oldHeader, const DirList& oldDirs, const SaveHeader& newHeader,
           const DirList& newDirs);

    const std::string& Error() const { return diff_.error; }

    // By NEW's slot (a map node of NEW's tree).
    GrowthStatus Status(uint32_t slot) const;
    int64_t NewTree(uint32_t slot) const { return newDirs_->slots()[slot].dirsize; }
    // OLD's tree size, 0 for a directory OLD does not have.
    int64_t OldTree(uint32_t slot) const;
    int64_t Change(uint32_t slot) const { return NewTree(slot) - OldTree(slot); }

    // The slots given, largest growth first (equal changes keep their order).
    std::vector<uint32_t> ByGrowth(std::span<const uint32_t> slots) const;

    // The rows of `talvek-cli --diff OLD NEW`, largest growth first.
    const DiffRows& Rows() const { return diff_.rows; }
    // The rows of the directories gone since OLD, the largest first.
    const std::vector<uint32_t>& Gone() const { return gone_; }
    const std::vector<std::string>& Protocol() const { return diff_.protocol; }
    int64_t OldTotal() const { return diff_.oldTotal; }
    int64_t TotalChange() const { return diff_.change; }

    size_t MemoryBytes() const;

  private:
    const DirList* newDirs_;
    std::vector<int64_t> oldTrees_;  // by NEW's slot; kNoOldTree for a new one (before diff_,
                                     // which fills it)
    DiffResult diff_;
    std::vector<uint32_t> gone_;
};

}  // namespace talvek::store
