/*
 * Numbers and pairs the directories of two trees in one pre-order walk with its own stack instead
 * of recursion. Each visit gives a rank to a new directory, an old one or both, then pushes a
 * frame with their child lists; the loop merges the lists of the top frame. A side without a
 * partner goes on as kUnpaired with no children, so the other side's whole subtree is still
 * ranked. The merge relies on child lists sorted by segment, and the rank counter runs on from one
 * root to the next.
 */
#include "store/tree_pairing.h"

#include "store/child_index.h"

#include <algorithm>
#include <span>

namespace talvek::store {

namespace {

using Ids = std::span<const DirList::PathId>;

struct Frame {
    Ids newKids, oldKids;
    size_t i = 0, j = 0;
};

class Pairer {
  public:
    Pairer(const DirList& o, const DirList& n) : o_(o), n_(n), oi_(o), ni_(n) {
        p_.oldOf.assign(n.PathCount(), kUnpaired);
        p_.newRank.assign(n.PathCount(), 0);
        p_.oldRank.assign(o.PathCount(), 0);
    }

    TreePairing Run() {
        // The first root of each pairs; any other stands alone.
        const Ids newTops = ni_.Children(DirList::kNoPath),
                  oldTops = oi_.Children(DirList::kNoPath);
        const uint32_t n = First(newTops), o = First(oldTops);
        if (n != kUnpaired || o != kUnpaired) Walk(n, o);
        for (DirList::PathId t : newTops)
            if (t != n) Walk(t, kUnpaired);
        for (DirList::PathId t : oldTops)
            if (t != o) Walk(kUnpaired, t);
        // Moves the result out, so a Pairer serves a single Run.
        return std::move(p_);
    }

  private:
    static uint32_t First(Ids ids) {
        return ids.empty() ? kUnpaired : *std::min_element(ids.begin(), ids.end());
    }

    void Visit(uint32_t n, uint32_t o) {
        if (n != kUnpaired) {
            p_.newRank[n] = rank_;
            p_.oldOf[n] = o;
        }
        if (o != kUnpaired) p_.oldRank[o] = rank_;
        ++rank_;
        stack_.push_back(
            {n != kUnpaired ? ni_.Children(n) : Ids(), o != kUnpaired ? oi_.Children(o) : Ids()});
    }

    // Pre-order from the pair (n, o); either may be kUnpaired.
    void Walk(uint32_t n, uint32_t o) {
        Visit(n, o);
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            const bool newLeft = f.i < f.newKids.size(), oldLeft = f.j < f.oldKids.size();
            if (!newLeft && !oldLeft) {
                stack_.pop_back();
                continue;
            }
            // An exhausted side loses to the other; equal segments take both. With new a/, c/ and
            // old a/, b/, all without children: a/ pairs, old b/ goes alone, then new c/ goes
            // alone, ranked 1, 2, 3 under a root ranked 0.
            const int order = !newLeft ? 1
                              : !oldLeft
                                  ? -1
                                  : n_.Segment(f.newKids[f.i]).compare(o_.Segment(f.oldKids[f.j]));
            const uint32_t nextNew = order <= 0 ? f.newKids[f.i++] : kUnpaired;
            const uint32_t nextOld = order >= 0 ? f.oldKids[f.j++] : kUnpaired;
            // Both indices have already advanced, so the frame resumes at its next child once the
            // subtree pushed here is popped.
            Visit(nextNew, nextOld);  // may move `f`
        }
    }

    const DirList& o_;
    const DirList& n_;
    const ChildIndex oi_, ni_;
    TreePairing p_;
    uint64_t rank_ = 0;
    std::vector<Frame> stack_;
};

}  // namespace

TreePairing PairTrees(const DirList& oldDirs, const DirList& newDirs) {
    return Pairer(oldDirs, newDirs).Run();
}

std::string RelativePath(const DirList& dirs, DirList::PathId id) {
    std::vector<std::string_view> segments;
    // Stops at the root without adding its segment, so a root itself gives an empty path. Segments
    // are gathered from the leaf up: c/ then b/ is joined in reverse as b/c/.
    for (; dirs.Parent(id) != DirList::kNoPath; id = dirs.Parent(id))
        segments.push_back(dirs.Segment(id));
    std::string path;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) path += *it;
    return path;
}

}  // namespace talvek::store
