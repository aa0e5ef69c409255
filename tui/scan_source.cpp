/*
 * Translates nodes of a single tree index into entries and handles, with just the `now` side of a
 * handle set. EntryOf also supplies the new side of a comparison, where the caller adds the old
 * sizes and replaces the handle.
 */
#include "tui/scan_source.h"

namespace talvek::tui {

Entry EntryOf(const TreeIndex& index, TreeIndex::Node n) {
    Entry e;
    e.handle = {n};
    e.name = index.Name(n);
    e.tree = index.TreeSize(n);
    e.root = index.RootSize(n);
    e.treeOther = index.TreeOther(n);
    e.rootOther = index.RootOther(n);
    e.below = index.Below(n);
    e.hasChildren = !index.Children(n).empty();
    return e;
}

Entry ScanSource::Describe(Handle h) const {
    if (h.now == TreeIndex::kNone) return {};
    return EntryOf(index_, h.now);
}

void ScanSource::ChildHandles(Handle h, std::vector<Handle>& out) const {
    out.clear();
    if (h.now == TreeIndex::kNone) return;
    const auto children = index_.Children(h.now);
    out.reserve(children.size());
    for (TreeIndex::Node c : children) out.push_back({c});
}

}  // namespace talvek::tui
