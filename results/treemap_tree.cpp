/*
 * Builds a directory tree over a DirList's slots and answers lookups in it. The constructor links
 * each record to its parent, settles on a single root, then packs the child lists into one array
 * with offsets, sorted by size. The lookups read paths from the list itself, so node numbers are
 * good only while its slots keep their order.
 */
#include "results/treemap_tree.h"

#include <algorithm>

namespace talvek {

MapTree::MapTree(const DirList& dirs) : dirs_(&dirs), records_(dirs.size()) {
    const std::span<const DirList::Slot> slots = dirs.slots();
    // For an empty list root_ stays kNone and the arrays stay empty, so no node may be passed to
    // the accessors that index them.
    if (slots.empty()) return;
    const auto n = static_cast<Node>(slots.size());

    // Path id -> node, for the records' paths; the only scratch, freed on return.
    std::vector<Node> nodeOfPath(dirs.PathCount(), kNone);
    for (Node i = 0; i < n; ++i) nodeOfPath[slots[i].path] = i;

    // A record's parent is the nearest path above it that has a record (normally the very next).
    parent_.assign(n, kNone);
    std::vector<Node> tops;
    for (Node i = 0; i < n; ++i) {
        DirList::PathId p = dirs.Parent(slots[i].path);
        while (p != DirList::kNoPath && nodeOfPath[p] == kNone) p = dirs.Parent(p);
        if (p == DirList::kNoPath) {
            tops.push_back(i);
        } else {
            parent_[i] = nodeOfPath[p];
        }
    }
    nodeOfPath = {};
    Node total = n;
    if (tops.size() == 1) {
        root_ = tops.front();
    } else {
        // The holding node gets index n, equal to records_, so the test n < records_ tells it from
        // a record everywhere else.
        root_ = n;
        total = n + 1;
        parent_.push_back(kNone);
        for (Node t : tops) {
            parent_[t] = root_;
            holderSize_ += slots[t].dirsize;
        }
    }

    // Children grouped by parent (counting sort), then each group by size.
    first_.assign(static_cast<size_t>(total) + 1, 0);
    // Counts are stored one place up so that the running sum leaves each node's start in its own
    // place. With node 0 the parent of 1 and 2, and 1 the parent of 3, the counts 0,2,1,0,0 become
    // 0,2,3,3,3: node 0 owns [0,2), node 1 [2,3), the others nothing.
    for (Node i = 0; i < total; ++i)
        if (parent_[i] != kNone) ++first_[parent_[i] + 1];
    for (Node i = 0; i < total; ++i) first_[i + 1] += first_[i];
    children_.resize(first_[total]);
    // A copy of the starts serves as write positions, since first_ must keep its values.
    std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
    for (Node i = 0; i < total; ++i)
        if (parent_[i] != kNone) children_[next[parent_[i]]++] = i;
    next = {};
    // Only records have parents, so indexing slots by a child is in range even with a holding
    // node. The index breaks ties, which makes the order independent of how std::sort treats
    // equals.
    const auto larger = [&slots](Node a, Node b) {
        const int64_t sa = slots[a].dirsize;
        const int64_t sb = slots[b].dirsize;
        return sa != sb ? sa > sb : a < b;
    };
    for (Node i = 0; i < total; ++i) {
        auto begin = children_.begin() + first_[i];
        auto end = children_.begin() + first_[i + 1];
        if (end - begin > 1) std::sort(begin, end, larger);
    }
    // Filled after the sorting, so that both arrays share one order and the same offsets.
    childSize_.resize(children_.size());
    for (size_t i = 0; i < children_.size(); ++i) childSize_[i] = slots[children_[i]].dirsize;
}

DirList::PathId MapTree::Path(Node n) const {
    return n < records_ ? dirs_->slots()[n].path : DirList::kNoPath;
}

unsigned MapTree::Depth(Node n) const {
    unsigned d = 0;
    for (Node p = parent_[n]; p != kNone; p = parent_[p]) ++d;
    return d;
}

MapTree::Node MapTree::Find(DirList::PathId id) const {
    const std::span<const DirList::Slot> slots = dirs_->slots();
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].path == id) return static_cast<Node>(i);
    return kNone;
}

MapTree::Node MapTree::FindPath(std::string_view path) const {
    if (root_ == kNone) return kNone;
    Node n = root_;
    size_t matched = 0;  // the bytes of `path` that n's own path covers
    // The holding node covers no bytes, so matching then starts at the beginning of the path.
    if (n < records_) {
        const std::string top = PathText(n);
        if (!path.starts_with(top)) return kNone;
        matched = top.size();
    }
    while (matched < path.size()) {
        const std::string_view rest = path.substr(matched);
        Node next = kNone;
        size_t length = 0;
        for (Node c : Children(n)) {
            const DirList::PathId id = Path(c);
            if (n < records_ && dirs_->Parent(id) == Path(n)) {
                // The usual case: the child's path is n's and one segment.
                const std::string_view seg = dirs_->Segment(id);
                if (rest.starts_with(seg)) next = c, length = seg.size();
            } else if (const std::string full = PathText(c);
                       path.starts_with(full) && full.size() > matched) {
                // Taken when levels without records lie between the two, or under the holding
                // node. The full path must be longer than what is matched, so each round gets
                // further and the loop ends.
                next = c, length = full.size() - matched;
            }
            if (next != kNone) break;
        }
        if (next == kNone) return kNone;
        n = next;
        matched += length;
    }
    return matched == path.size() ? n : kNone;
}

std::string MapTree::PathText(Node n) const {
    std::string out;
    if (n < records_) dirs_->AppendPath(Path(n), out);
    return out;
}

size_t MapTree::MemoryBytes() const {
    return (parent_.capacity() + first_.capacity() + children_.capacity()) * sizeof(uint32_t) +
           childSize_.capacity() * sizeof(int64_t);
}

}  // namespace talvek
