// The directory tree of a scan's records, for browsing one directory at a time.
//
// Built from a DirList in time linear in its records and paths: a record's path node names its
// parent's path, so one pass maps path ids to records, a second gives each record its parent
// (the nearest path above with a record), and a counting sort groups the children by parent,
// each group in storage order. Nothing is sorted here: a view sorts the one directory it shows,
// so entering a directory costs its own children, not the tree. Kept: 16 bytes a directory
// (parent, where its children start, the children, the directories below it); the sizes and
// names are read from the list. A second DirList-sized array of path ids lives only while it is
// built.
//
// It refers to the DirList it was built from: any change of the list (a rescan, a sort) makes
// it stale, and it must be built again. Records with no record above them (not one walk's list)
// hang under one extra holding node without a record.
#pragma once

#include "scan/dirlist.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvek::tui {

class TreeIndex {
  public:
    using Node = uint32_t;
    static constexpr Node kNone = UINT32_MAX;

    explicit TreeIndex(const DirList& dirs);

    bool empty() const { return parent_.empty(); }
    // Nodes 0 .. Records() - 1 are the records in storage order (DirList::slots()).
    size_t Records() const { return records_; }
    Node Root() const { return root_; }
    Node Parent(Node n) const { return parent_[n]; }
    std::span<const Node> Children(Node n) const {
        return std::span<const Node>(children_).subspan(first_[n], first_[n + 1] - first_[n]);
    }
    // Directories below `n`, at any depth.
    uint32_t Below(Node n) const { return below_[n]; }

    bool HasRecord(Node n) const { return n < records_; }
    // The record's sizes; zero for the holding node, whose tree size is its children's.
    int64_t RootSize(Node n) const { return HasRecord(n) ? Slot(n).rootsize : 0; }
    int64_t TreeSize(Node n) const { return HasRecord(n) ? Slot(n).dirsize : holderSize_; }
    int64_t RootOther(Node n) const { return HasRecord(n) ? Slot(n).rootOther : 0; }
    int64_t TreeOther(Node n) const { return HasRecord(n) ? Slot(n).dirOther : holderOther_; }
    DirList::PathId Path(Node n) const { return HasRecord(n) ? Slot(n).path : DirList::kNoPath; }
    // The name in its parent, without the separator; the top record's is its whole path.
    std::string_view Name(Node n) const;
    // The full path, ending with the separator (empty for the holding node).
    std::string PathText(Node n) const;
    // The child of `n` named `name`, or kNone (a linear search of its children).
    Node Child(Node n, std::string_view name) const;
    // The node whose full path is `path` (ending with the separator or not), found name by name
    // from the top; kNone when there is none.
    Node Find(std::string_view path) const;

    size_t MemoryBytes() const;

  private:
    const DirList::Slot& Slot(Node n) const { return dirs_->slots()[n]; }
    void CountBelow();

    const DirList* dirs_;
    size_t records_ = 0;
    Node root_ = kNone;
    int64_t holderSize_ = 0, holderOther_ = 0;
    std::vector<Node> parent_;
    std::vector<uint32_t> first_;  // one more than the nodes
    std::vector<Node> children_;
    std::vector<uint32_t> below_;
};

}  // namespace talvek::tui
