/*
 * Lays a tree over the records of a DirList in flat arrays, a node's number being its record's
 * place in the list. The constructor finds each parent, groups the children and counts what lies
 * below; lookups then walk those groups. Names and paths are still read from the list, so it must
 * outlive the index, and a changed list needs a new index.
 */
#include "tui/tree_index.h"

#include "platform/platform.h"

namespace talvek::tui {

TreeIndex::TreeIndex(const DirList& dirs) : dirs_(&dirs), records_(dirs.size()) {
    if (records_ == 0) return;
    const auto slots = dirs.slots();
    const auto n = static_cast<Node>(records_);
    std::vector<Node> recordOf(dirs.PathCount(), kNone);
    for (Node r = 0; r < n; ++r) recordOf[slots[r].path] = r;

    // The parent: the nearest path above with a record (normally the path's own parent).
    parent_.assign(records_, kNone);
    size_t tops = 0;
    Node top = kNone;
    for (Node r = 0; r < n; ++r) {
        DirList::PathId p = dirs.Parent(slots[r].path);
        while (p != DirList::kNoPath && recordOf[p] == kNone) p = dirs.Parent(p);
        if (p != DirList::kNoPath) {
            parent_[r] = recordOf[p];
        } else {
            ++tops;
            top = r;
        }
    }
    recordOf = std::vector<Node>();  // freed now: not "= {}", which keeps the capacity
    // Several records without a parent get one more node above them, numbered n, just past the
    // last record, with their sizes added up.
    const bool holder = tops > 1;
    const size_t nodes = records_ + (holder ? 1 : 0);
    if (holder) {
        parent_.push_back(kNone);
        for (Node r = 0; r < n; ++r) {
            if (parent_[r] != kNone) continue;
            parent_[r] = n;
            holderSize_ += slots[r].dirsize;
            holderOther_ += slots[r].dirOther;
        }
        top = n;
    }
    root_ = top;

    // Counting sort by parent, each group in storage order.
    first_.assign(nodes + 1, 0);
    // Counted one place further on, so that the sums below turn counts into starts: 2 and 3
    // children give 0, 2, 5, and node p's group runs from first_[p] to first_[p + 1].
    for (size_t r = 0; r < nodes; ++r)
        if (parent_[r] != kNone) ++first_[parent_[r] + 1];
    for (size_t i = 1; i <= nodes; ++i) first_[i] += first_[i - 1];
    children_.resize(first_[nodes]);
    std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
    for (size_t r = 0; r < nodes; ++r)
        if (parent_[r] != kNone) children_[fill[parent_[r]]++] = static_cast<Node>(r);
    fill = std::vector<uint32_t>();
    CountBelow();
}

// Breadth first from the root, then back from the last: every child is counted before its
// parent whatever the storage order.
void TreeIndex::CountBelow() {
    below_.assign(parent_.size(), 0);
    std::vector<Node> order;
    order.reserve(parent_.size());
    order.push_back(root_);
    for (size_t i = 0; i < order.size(); ++i)
        for (Node c : Children(order[i])) order.push_back(c);
    // Stops short of order[0], the root, which has no parent to add to.
    for (size_t i = order.size(); i-- > 1;) below_[parent_[order[i]]] += below_[order[i]] + 1;
}

std::string_view TreeIndex::Name(Node n) const {
    if (!HasRecord(n)) return {};
    std::string_view s = dirs_->Segment(Slot(n).path);
    // A name that is only the separator, as for "/", is kept.
    if (s.size() > 1 && s.back() == platform::kSeparator) s.remove_suffix(1);
    return s;
}

std::string TreeIndex::PathText(Node n) const {
    std::string out;
    if (HasRecord(n)) dirs_->AppendPath(Slot(n).path, out);
    return out;
}

TreeIndex::Node TreeIndex::Child(Node n, std::string_view name) const {
    for (Node c : Children(n))
        if (Name(c) == name) return c;
    return kNone;
}

TreeIndex::Node TreeIndex::Find(std::string_view path) const {
    if (root_ == kNone || !HasRecord(root_)) return kNone;
    const std::string top = PathText(root_);
    // The top directory is found without its closing separator too: "/home" matches "/home/".
    if (path.size() + 1 == top.size() && top.starts_with(path)) return root_;
    if (!path.starts_with(top)) return kNone;
    path.remove_prefix(top.size());
    Node n = root_;
    while (!path.empty() && n != kNone) {
        const size_t end = path.find(platform::kSeparator);
        n = Child(n, path.substr(0, end));
        // Drops the name and its separator; a last name without one uses up the path.
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    }
    return n;
}

size_t TreeIndex::MemoryBytes() const {
    return (parent_.capacity() + first_.capacity() + children_.capacity() + below_.capacity()) *
           sizeof(uint32_t);
}

}  // namespace talvek::tui
