// A scan's path tree looked up by name: the subdirectory of a path with a given segment.
//
// `--diff` matches two scans directory by directory and opening merges names that repeat in a
// directory; both go by the tree (a parent and a name), never by whole paths, whose bytes grow
// with the square of the depth. The index is the paths' children as one block per parent,
// sorted by segment (equal segments by id): 4 bytes per path and 4 per parent, no strings.
//
// Threads: read-only once made; `dirs` must not change while the index is used.
#pragma once

#include "scan/dirlist.h"

#include <span>
#include <string_view>
#include <vector>

namespace talvek::store {

class ChildIndex {
  public:
    explicit ChildIndex(const DirList& dirs);

    // The children of `parent` (DirList::kNoPath: the top paths), sorted by segment.
    std::span<const DirList::PathId> Children(DirList::PathId parent) const;
    // The first child of `parent` whose segment is `segment`, or kNoPath.
    DirList::PathId Find(DirList::PathId parent, std::string_view segment) const;
    // Some parent has two children of the same segment.
    bool HasRepeats() const;

  private:
    const DirList& dirs_;
    std::vector<uint32_t> first_;  // block of path p: children_[first_[p], first_[p + 1])
    std::vector<DirList::PathId> children_;
};

}  // namespace talvek::store
