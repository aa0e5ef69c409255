// The directory tree behind the map, read from the records of a DirList.
//
// Each record is one directory; its path node names the parent directory's path, so the parent
// record is found by path id. The tree keeps 20 bytes per directory (parent, where its children
// start, and the children themselves, largest tree first, with their tree sizes beside them so
// that the layout reads one directory's children from one place) and reads the other sizes from
// the records.
// It refers to the DirList it was built from: any change of the list (a walk, a sort, a rescan)
// makes it stale, and it must be built again.
#pragma once

#include "scan/dirlist.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

class MapTree {
  public:
    using Node = uint32_t;
    static constexpr Node kNone = UINT32_MAX;

    // Nodes 0 .. Records() - 1 are the records in storage order (DirList::slots()). When several
    // records have no record above them (a list not made by one walk), one more node, with no
    // record, holds them all.
    explicit MapTree(const DirList& dirs);
    MapTree(MapTree&&) = default;

    bool empty() const { return parent_.empty(); }
    size_t Records() const { return records_; }
    // The top of the tree, or kNone for an empty list.
    Node Root() const { return root_; }
    Node Parent(Node n) const { return parent_[n]; }
    // Largest tree size first; equal sizes in node order.
    std::span<const Node> Children(Node n) const {
        return std::span<const Node>(children_).subspan(first_[n], first_[n + 1] - first_[n]);
    }
    // The tree sizes of Children(n), in the same order.
    std::span<const int64_t> ChildSizes(Node n) const {
        return std::span<const int64_t>(childSize_).subspan(first_[n], first_[n + 1] - first_[n]);
    }
    int64_t RootSize(Node n) const { return n < records_ ? dirs_->slots()[n].rootsize : 0; }
    int64_t TreeSize(Node n) const {
        return n < records_ ? dirs_->slots()[n].dirsize : holderSize_;
    }
    // The record's path id; kNoPath for the holding node.
    DirList::PathId Path(Node n) const;
    // Levels below the root (the root is 0).
    unsigned Depth(Node n) const;
    // The node of the record with path `id`, or kNone (a linear search).
    Node Find(DirList::PathId id) const;
    // The node of the record whose full path is `path`, found segment by segment from the root.
    Node FindPath(std::string_view path) const;
    // The full path of a node (empty for the holding node).
    std::string PathText(Node n) const;

    const DirList& Dirs() const { return *dirs_; }
    size_t MemoryBytes() const;

  private:
    const DirList* dirs_;
    size_t records_ = 0;
    Node root_ = kNone;
    int64_t holderSize_ = 0;
    std::vector<Node> parent_;
    std::vector<uint32_t>
        first_;  // one more than the nodes: children of n are [first_[n], first_[n+1])
    std::vector<Node> children_;
    std::vector<int64_t> childSize_;
};

}  // namespace talvek
