/*
 * Rebuilds a directory list so that sibling paths with the same segment become one, their records
 * summed. Paths are grouped by segment, and the children of a whole group are grouped together in
 * turn, so repeats merge at every depth. A stack of frames walks the groups without recursion: a
 * path is added on entering, its record pushed once its children are done. The old list is read
 * throughout and replaced only at the end.
 */
#include "store/merge_names.h"

#include "store/child_index.h"
#include "store/read_limits.h"

#include <algorithm>
#include <span>
#include <vector>

namespace talvek::store {

namespace {

constexpr uint32_t kNoRecord = UINT32_MAX;
using Group = std::vector<DirList::PathId>;  // paths of one parent and one segment

// `ids` as groups of one segment, in order of first listing (ids ascend in listing order).
std::vector<Group> Grouped(const DirList& dirs, std::vector<DirList::PathId> ids) {
    // Equal segments become adjacent and ascend by id, so each group's front is its first listing.
    std::stable_sort(ids.begin(), ids.end(), [&](DirList::PathId a, DirList::PathId b) {
        return dirs.Segment(a) != dirs.Segment(b) ? dirs.Segment(a) < dirs.Segment(b) : a < b;
    });
    std::vector<Group> groups;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i == 0 || dirs.Segment(ids[i]) != dirs.Segment(ids[i - 1])) groups.emplace_back();
        groups.back().push_back(ids[i]);
    }
    // Goes back from name order to listing order: {4} for "a" and {2, 7} for "b" come out as {2,
    // 7}, {4}.
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.front() < b.front(); });
    return groups;
}

// The children of every path of `group`, grouped.
std::vector<Group> ChildGroups(const ChildIndex& index, const DirList& dirs, const Group& group) {
    std::vector<DirList::PathId> kids;
    for (DirList::PathId id : group) {
        const auto block = index.Children(id);
        kids.insert(kids.end(), block.begin(), block.end());
    }
    return Grouped(dirs, std::move(kids));
}

struct Frame {
    DirList::PathId id;  // in the merged list
    std::vector<Group> children;
    size_t next = 0;
    bool hasRecord = false;
    int64_t root = 0, tree = 0, rootOther = 0, treeOther = 0;
};

}  // namespace

size_t MergeRepeatedNames(DirList& dirs, std::vector<DirList::PathId>* into) {
    const ChildIndex index(dirs);
    // Without repeats `dirs` stays as it is and `into` is not filled, so a caller must take 0 to
    // mean that the ids are unchanged.
    if (!index.HasRepeats()) return 0;
    std::vector<uint32_t> recordOf(dirs.PathCount(), kNoRecord);
    const auto slots = dirs.slots();
    for (size_t i = 0; i < slots.size(); ++i) recordOf[slots[i].path] = static_cast<uint32_t>(i);

    DirList merged;
    if (into) into->assign(dirs.PathCount(), DirList::kNoPath);
    bool capped = false;
    std::vector<Frame> stack;
    auto enter = [&](DirList::PathId parent, const Group& group) {
        Frame f;
        f.id = merged.AddPath(parent, dirs.Segment(group.front()));
        f.children = ChildGroups(index, dirs, group);
        if (into)
            for (DirList::PathId id : group) (*into)[id] = f.id;
        // Two listings with root sizes 10 and 5 give one record of 15; a group without any record
        // gets none.
        for (DirList::PathId id : group) {
            if (recordOf[id] == kNoRecord) continue;
            const DirList::Slot& s = slots[recordOf[id]];
            f.hasRecord = true;
            f.root = AddSizes(f.root, s.rootsize, capped);
            f.tree = AddSizes(f.tree, s.dirsize, capped);
            f.rootOther = AddSizes(f.rootOther, s.rootOther, capped);
            f.treeOther = AddSizes(f.treeOther, s.dirOther, capped);
        }
        stack.push_back(std::move(f));
    };
    const auto tops = index.Children(DirList::kNoPath);
    for (const Group& top : Grouped(dirs, Group(tops.begin(), tops.end()))) {
        enter(DirList::kNoPath, top);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.children.size()) {
                // The group is taken out of the frame first, since the push in enter() can
                // reallocate the stack that holds it.
                const Group group = std::move(f.children[f.next++]);
                enter(f.id, group);  // may move `f`
                continue;
            }
            if (f.hasRecord) merged.PushDir(f.id, f.root, f.tree, f.rootOther, f.treeOther);
            stack.pop_back();
        }
    }
    const size_t gone = dirs.PathCount() - merged.PathCount();
    dirs = std::move(merged);
    return gone;
}

}  // namespace talvek::store
