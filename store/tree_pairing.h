// Two scans' path trees laid side by side, for `--diff`: which directory of the old scan each
// directory of the new one is, and the order of all their paths.
//
// Both trees are walked at once from their roots (which pair whatever their paths), each pair's
// subdirectories merged by segment: linear in the paths (after sorting each directory's
// children), where whole paths as keys cost the square of the depth. A path's rank is its place
// in the order of the relative paths' bytes, as std::string compares them: segments end with the
// separator and hold no other, so a parent comes before its subdirectories and siblings order
// their whole subtrees.
#pragma once

#include "scan/dirlist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvek::store {

constexpr uint32_t kUnpaired = UINT32_MAX;

struct TreePairing {
    std::vector<uint32_t> oldOf;    // per new path id: the old path id, or kUnpaired
    std::vector<uint64_t> newRank;  // per new path id
    std::vector<uint64_t> oldRank;  // per old path id; a paired path has its partner's rank
};

TreePairing PairTrees(const DirList& oldDirs, const DirList& newDirs);

// The path of `id` below the root segment of its tree.
std::string RelativePath(const DirList& dirs, DirList::PathId id);

}  // namespace talvek::store
