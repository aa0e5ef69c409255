/*
 * Presents two tree indexes as one tree, through handles that hold a node of each scan.
 * ChildHandles pairs the children of such a handle, and Describe then builds an entry from the
 * sides the pair has. A side set to kNone is missing, so both check each side before they ask its
 * index.
 */
#include "tui/diff_source.h"

#include "tui/scan_source.h"

#include <unordered_map>

namespace talvek::tui {

namespace {

constexpr TreeIndex::Node kNone = TreeIndex::kNone;

}  // namespace

Entry DiffSource::Describe(Handle h) const {
    Entry e = h.now != kNone ? EntryOf(now_, h.now) : Entry{};
    if (h.old != kNone) {
        e.oldTree = oldOther_ ? old_.TreeOther(h.old) : old_.TreeSize(h.old);
        e.oldRoot = oldOther_ ? old_.RootOther(h.old) : old_.RootSize(h.old);
        // Without a new node the entry started out blank, so the name and the count below come
        // from the old scan.
        if (h.now == kNone) {
            e.name = old_.Name(h.old);
            e.below = old_.Below(h.old);
        }
        // A directory that lost all its children still opens, to show the gone ones.
        e.hasChildren = e.hasChildren || !old_.Children(h.old).empty();
    }
    e.handle = h;
    e.mark = h.now == kNone ? Mark::Gone : h.old == kNone ? Mark::New : Mark::None;
    return e;
}

void DiffSource::ChildHandles(Handle h, std::vector<Handle>& out) const {
    out.clear();
    std::unordered_map<std::string_view, TreeIndex::Node> oldByName;
    if (h.old != kNone) {
        const auto olds = old_.Children(h.old);
        oldByName.reserve(olds.size());
        for (TreeIndex::Node c : olds) oldByName.emplace(old_.Name(c), c);
    }
    if (h.now != kNone) {
        for (TreeIndex::Node c : now_.Children(h.now)) {
            TreeIndex::Node match = kNone;
            if (auto it = oldByName.find(now_.Name(c)); it != oldByName.end()) {
                match = it->second;
                // The slot is blanked, not erased, and the last loop passes over it. Old {a, b}
                // and new {b, c} give b with b, c alone, then a as gone.
                it->second = kNone;  // taken
            }
            out.push_back({c, match});
        }
    }
    for (const auto& [name, c] : oldByName)
        if (c != kNone) out.push_back({kNone, c});
}

std::string DiffSource::PathText(Handle h) const {
    return h.now != kNone ? now_.PathText(h.now) : old_.PathText(h.old);
}

}  // namespace talvek::tui
