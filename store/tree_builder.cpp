/*
 * Builds a directory tree in parallel arrays indexed by path id, then turns it into records with
 * summed tree sizes. Child finds or makes directories through an open-addressing hash, while sizes
 * and flags are set by id at any time before Finish. Finish drops the hash, links children from
 * the parent ids, applies the requested orders, picks the top and runs one post-order pass that
 * pushes the records. An overflow met while adding or summing is only remembered, and is reported
 * at the end.
 */
#include "store/tree_builder.h"

#include "platform/platform.h"

#include <algorithm>
#include <functional>

namespace talvek::store {

namespace {

// The builtin stores the wrapped sum even when it overflows, so a false result must reach the
// overflow flag: the number itself shows nothing.
bool Add(int64_t& sum, int64_t v) { return !__builtin_add_overflow(sum, v, &sum); }

}  // namespace

// Each directory's first child and next sibling, in the order the children were made.
struct TreeBuilder::Links {
    std::vector<Id> first, next;
    explicit Links(const DirList& paths) : first(paths.PathCount(), kNone), next(first) {
        // Ids are taken downwards and each is put in front, so lists end up ascending: for
        // children 3 and 5, 5 is linked first, then 3 before it. Id 0 is the root and has no
        // parent to link to.
        for (size_t id = paths.PathCount(); id-- > 1;) {
            const Id p = paths.Parent(static_cast<Id>(id));
            if (p == kNone) continue;
            next[id] = first[p];
            first[p] = static_cast<Id>(id);
        }
    }
    // Relinks the children of `parent` in the order of `names` (by their segments in `paths`).
    void Reorder(const DirList& paths, Id parent, const std::vector<std::string>& names) {
        std::unordered_map<std::string_view, size_t> rank;
        for (size_t i = 0; i < names.size(); ++i) rank.emplace(names[i], i);
        std::vector<std::pair<size_t, Id>> kids;
        for (Id c = first[parent]; c != kNone; c = next[c]) {
            std::string_view name = paths.Segment(c);
            name.remove_suffix(1);
            const auto it = rank.find(name);
            // With names {b, a} and children a, b, c the ranks are 1, 0 and 2, which gives b, a,
            // c. The stable sort keeps the unnamed ones, which share the last rank, in their old
            // order.
            kids.emplace_back(it == rank.end() ? names.size() : it->second, c);
        }
        std::stable_sort(kids.begin(), kids.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Id* link = &first[parent];
        for (const auto& k : kids) {
            *link = k.second;
            link = &next[k.second];
        }
        *link = kNone;
    }
};

// The root takes id 0, which Root() and Top rely on, and is not put in the hash. The table size
// must stay a power of two, since probes wrap with a mask.
TreeBuilder::TreeBuilder(std::string_view root) {
    paths_.AddPath(DirList::kNoPath, root);
    own_.push_back(0);
    ownOther_.push_back(0);
    flags_.push_back(0);
    table_.assign(1024, kNone);
}

size_t TreeBuilder::Hash(Id parent, std::string_view name) const {
    // FNV-1a over the name and the parent, then mixed (murmur's finaliser): names repeat in many
    // parents ("src", "lib"), so the parent must reach every bit.
    uint64_t h = 0xcbf29ce484222325ull ^ parent;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    // The slot comes from the low bits, so the shifts bring the high bits down to them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

std::string_view TreeBuilder::Name(Id id) const {
    std::string_view s = paths_.Segment(id);
    s.remove_suffix(1);  // the separator
    return s;
}

// Linear probing ends at the first empty slot. One always exists, as Child keeps the table at most
// half full, and entries are not removed singly, so no gap can hide a later one.
TreeBuilder::Id TreeBuilder::Find(Id parent, std::string_view name) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = Hash(parent, name) & mask;; i = (i + 1) & mask) {
        const Id id = table_[i];
        if (id == kNone) return kNone;
        if (paths_.Parent(id) == parent && Name(id) == name) return id;
    }
}

void TreeBuilder::Grow() {
    std::vector<Id> old(table_.size() * 2, kNone);
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (Id id : old) {
        if (id == kNone) continue;
        size_t i = Hash(paths_.Parent(id), Name(id)) & mask;
        while (table_[i] != kNone) i = (i + 1) & mask;
        table_[i] = id;
    }
}

TreeBuilder::Id TreeBuilder::Child(Id parent, std::string_view name) {
    // Growing comes before the slot is computed, because it moves the entries. With 1024 slots,
    // 512 entries still fit; the next call doubles the table, as 2 * 513 passes 1024.
    if (2 * (used_ + 1) > table_.size()) Grow();
    const size_t mask = table_.size() - 1;
    size_t i = Hash(parent, name) & mask;
    for (;; i = (i + 1) & mask) {
        const Id id = table_[i];
        if (id == kNone) break;
        if (paths_.Parent(id) == parent && Name(id) == name) return id;
    }
    // Make leaves the table alone, so the empty slot found above is still the right one.
    const Id id = Make(parent, name);
    if (id == kNone) return kNone;
    table_[i] = id;
    ++used_;
    return id;
}

TreeBuilder::Id TreeBuilder::NewChild(Id parent, std::string_view name) {
    return Make(parent, name);
}

TreeBuilder::Id TreeBuilder::Make(Id parent, std::string_view name) {
    // The path count is the next id, so this keeps every id distinct from kNone.
    if (paths_.PathCount() >= kNone - 1) return kNone;
    segment_.assign(name);
    segment_.push_back(platform::kSeparator);
    const Id id = paths_.AddPath(parent, segment_);
    own_.push_back(0);
    ownOther_.push_back(0);
    flags_.push_back(0);
    flags_[parent] |= kParent;
    return id;
}

void TreeBuilder::AddOwn(Id dir, int64_t counted, int64_t other) {
    // Finish refuses a tree where any sum passed the largest size.
    overflow_ |= !Add(own_[dir], counted) || !Add(ownOther_[dir], other);
    // Being given a size is what counts, even zero: the directory gets a record from here on.
    flags_[dir] &= ~kPathOnly;
}

void TreeBuilder::SetRecord(Id dir, int64_t rootsize, int64_t rootOther, int64_t extra,
                            int64_t extraOther) {
    own_[dir] = rootsize;
    ownOther_[dir] = rootOther;
    flags_[dir] &= ~kPathOnly;
    // A save giving a tree size of 100 with 30 of its own and 50 in its children leaves an extra
    // of 20. Setting a record again without one drops the earlier entry.
    if (extra != 0 || extraOther != 0) {
        extra_[dir] = {extra, extraOther};
    } else if (!extra_.empty()) {
        extra_.erase(dir);
    }
}

void TreeBuilder::MarkPathOnly(Id dir) { flags_[dir] |= kPathOnly; }

void TreeBuilder::OrderChildren(Id parent, std::vector<std::string> names) {
    orders_[parent] = std::move(names);
}

std::string TreeBuilder::FullPath(Id dir) const {
    std::string out;
    paths_.AppendPath(dir, out);
    return out;
}

// Descends while a directory has zero bytes of both kinds and exactly one child, so it stops at a
// leaf, a fork or the first bytes.
TreeBuilder::Id TreeBuilder::Top(const Links& links, bool trimTop) const {
    Id top = 0;
    while (trimTop && own_[top] == 0 && ownOther_[top] == 0 && links.first[top] != kNone &&
           links.next[links.first[top]] == kNone)
        top = links.first[top];
    return top;
}

bool TreeBuilder::SumTrees(const Links& links, Id top, Id topPath, bool renumber, DirList& out,
                           Totals& totals) {
    // Post-order without recursion: a frame per level, summing its children's tree sizes.
    struct Frame {
        Id id, child, path;  // path: its id in `out`
        bool cut;            // inside a piece's root: only what the piece brought
        int64_t tree, treeOther;
    };
    std::vector<Frame> stack{{top, links.first[top], topPath, HasFlag(top, kCut), 0, 0}};
    out.Reserve(own_.size(), 0);
    totals = {};
    bool overflow = overflow_;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.child != kNone) {
            const Id c = f.child;
            // The frame moves on to the next sibling before the push below, which may reallocate
            // the stack and leave `f` dangling.
            f.child = links.next[c];
            // Skipping a child drops its whole subtree, and its bytes reach neither the tree sizes
            // nor the totals.
            if (f.cut && !HasFlag(c, kMarked)) continue;
            const Id path = renumber ? out.AddPath(f.path, paths_.Segment(c)) : c;
            stack.push_back({c, links.first[c], path, f.cut || HasFlag(c, kCut), 0, 0});
            continue;
        }
        const Frame done = f;
        stack.pop_back();
        int64_t tree = done.tree, treeOther = done.treeOther;
        // A directory without a record still hands its children's sum to its parent below.
        // Otherwise own 10, children of 20 and 30 and an extra of 5 give a tree size of 65; the
        // totals take only the 10.
        if (!(flags_[done.id] & kPathOnly)) {
            const auto e = extra_.find(done.id);
            overflow |= !Add(tree, own_[done.id]) || !Add(treeOther, ownOther_[done.id]) ||
                        !Add(totals.counted, own_[done.id]) ||
                        !Add(totals.other, ownOther_[done.id]);
            if (e != extra_.end())
                overflow |= !Add(tree, e->second.first) || !Add(treeOther, e->second.second);
            out.PushDir(done.path, own_[done.id], tree, ownOther_[done.id], treeOther);
        }
        if (!stack.empty())
            overflow |= !Add(stack.back().tree, tree) || !Add(stack.back().treeOther, treeOther);
    }
    return overflow;
}

std::string TreeBuilder::Finish(DirList& dirs, Totals& totals, std::string& root, bool trimTop) {
    // Frees the hash before the links are allocated, to keep peak memory down. Child and Find need
    // at least one slot, so neither may be called after this.
    table_ = {};
    Links links(paths_);
    for (const auto& [parent, names] : orders_) links.Reorder(paths_, parent, names);
    // A save keeps the children of a directory in the order of their path ids, as a walk makes
    // them: children put in another order get new ids, in a list of their own.
    const bool renumber = !orders_.empty();
    orders_ = {};
    const Id top = Top(links, trimTop);
    root = FullPath(top);
    if (top != 0 && !renumber) paths_.MakeTop(top, root);
    DirList fresh;
    // Without new orders the records join the paths in the same list and ids stay as they are.
    // Otherwise the paths are added again as the pass reaches them, parents first.
    DirList& out = renumber ? fresh : paths_;
    const Id topPath = renumber ? out.AddPath(DirList::kNoPath, root) : top;
    const bool overflow = SumTrees(links, top, topPath, renumber, out, totals);
    dirs = std::move(out);
    paths_ = DirList();
    fresh = DirList();
    own_ = {};
    ownOther_ = {};
    flags_ = {};
    extra_ = {};
    if (!overflow) return {};
    // Only the list is emptied: `totals` and `root` are already set, so the error text is what
    // tells a caller to disregard them.
    dirs.Clear();
    return "the sizes add up to more than 2^63 - 1 bytes";
}

}  // namespace talvek::store
