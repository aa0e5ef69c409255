/*
 * Finds the class that stands for each directory's subtree, and lists the legend's classes from
 * the tally. Subtree takes the nodes in the order of ChildrenFirst, so that a parent finds its
 * children's results already in `out`, and refills one Sums for each node. SubtreeKinds and
 * SubtreeAges supply only how a directory's own class is read and how a tie is broken.
 */
#include "results/tree_kinds.h"

#include "results/treemap_text.h"

#include <array>

namespace talvek {

namespace {

// Nodes with every child before its parent: the breadth-first order, reversed.
std::vector<MapTree::Node> ChildrenFirst(const MapTree& tree) {
    std::vector<MapTree::Node> order;
    if (tree.empty()) return order;
    order.reserve(tree.Records() + 1);
    order.push_back(tree.Root());
    // The vector is its own work list and grows inside the loop, so it is walked by index: a
    // push_back may reallocate and would invalidate iterators.
    for (size_t i = 0; i < order.size(); ++i)
        for (const MapTree::Node c : tree.Children(order[i])) order.push_back(c);
    return {order.rbegin(), order.rend()};
}

// Sums by class for one directory at a time; the classes touched are cleared after.
class Sums {
  public:
    // -1 marks a class not yet added, which 0 could not do: a class added with zero bytes still
    // has to be listed in `touched_`, once.
    explicit Sums(size_t classes) : bytes_(classes, -1) {}
    void Add(size_t c, int64_t b) {
        if (bytes_[c] < 0) {
            bytes_[c] = 0;
            touched_.push_back(static_cast<uint32_t>(c));
        }
        bytes_[c] = FileCount::Held(bytes_[c], b);
    }
    // The class with the largest sum, `before` breaking ties; `none` when nothing was added.
    template <class Before>
    size_t Largest(size_t none, Before&& before) {
        size_t best = none;
        int64_t most = -1;
        for (const uint32_t c : touched_) {
            if (bytes_[c] > most || (bytes_[c] == most && before(c, best))) {
                most = bytes_[c];
                best = c;
            }
            // Only the touched classes are reset, so a directory costs what it holds and not a
            // pass over all 65536 kind numbers. Largest therefore empties the sums and can be
            // asked once per directory.
            bytes_[c] = -1;
        }
        touched_.clear();
        return best;
    }

  private:
    std::vector<int64_t> bytes_;
    std::vector<uint32_t> touched_;
};

template <class T, class OwnOf, class Before>
std::vector<T> Subtree(const MapTree& tree, size_t classes, T none, OwnOf&& ownOf,
                       Before&& before) {
    std::vector<T> out(tree.empty() ? 0 : tree.Records() + 1, none);
    Sums sums(classes);
    for (const MapTree::Node n : ChildrenFirst(tree)) {
        // A node without a path has no class of its own, but its children still give it one.
        const T own = tree.Path(n) == DirList::kNoPath ? none : ownOf(tree.Path(n));
        if (own != none) sums.Add(own, tree.RootSize(n));
        const auto children = tree.Children(n);
        const auto sizes = tree.ChildSizes(n);
        // `children` and `sizes` run in parallel. With 30 bytes of its own as jpg, a child of 50
        // as mp4 and one of 25 as jpg, the directory becomes jpg: 55 against 50.
        for (size_t i = 0; i < children.size(); ++i)
            if (out[children[i]] != none) sums.Add(out[children[i]], sizes[i]);
        out[n] = static_cast<T>(sums.Largest(none, before));
    }
    return out;
}

}  // namespace

std::vector<uint16_t> SubtreeKinds(const MapTree& tree, const DirKinds& mains) {
    // One slot for every uint16_t value, so that any kind number is a valid index into the sums.
    return Subtree<uint16_t>(
        tree, size_t{UINT16_MAX} + 1, kNoKindNumber,
        [&](DirList::PathId p) { return mains.Of(p).kind; },
        [&](size_t a, size_t b) {
            // Kind numbers say nothing about byte order, so ties compare the names. The first test
            // keeps the number for none from being looked up as a name.
            return b == kNoKindNumber ||
                   mains.Name(static_cast<uint16_t>(a)) < mains.Name(static_cast<uint16_t>(b));
        });
}

std::vector<uint8_t> SubtreeAges(const MapTree& tree, const DirKinds& mains) {
    return Subtree<uint8_t>(
        tree, size_t{UINT8_MAX} + 1, kNoAge, [&](DirList::PathId p) { return mains.Of(p).age; },
        [](size_t a, size_t b) { return a < b; });
}

std::vector<LegendClass> KindClasses(const FileTally& tally, size_t most) {
    std::vector<LegendClass> out;
    int64_t rest = 0;
    bool more = false;
    for (const KindCount& k : tally.Kinds()) {
        if (out.size() < most) {
            out.push_back({k.kind + "  " + HumanSize(k.count.bytes), k.kind, k.count.bytes});
        } else {
            // A flag and not a test of `rest`, so that "other" appears even when the kinds left
            // over hold zero bytes. With `most` at 10, ten kinds give no "other" and twelve give
            // one for the last two.
            more = true;
            rest = FileCount::Held(rest, k.count.bytes);
        }
    }
    if (more) out.push_back({"other  " + HumanSize(rest), {}, rest});
    return out;
}

std::vector<LegendClass> AgeClasses(const FileTally& tally) {
    std::vector<LegendClass> out;
    // The index is both the place in ages() and the AgeClass value, so the two must keep the same
    // order. Classes with no bytes are listed too.
    for (size_t i = 0; i < kAgeClasses; ++i) {
        const int64_t bytes = tally.ages()[i].bytes;
        out.push_back(
            {std::string(AgeLabel(static_cast<AgeClass>(i))) + "  " + HumanSize(bytes), {}, bytes});
    }
    return out;
}

std::string NoTallyText(bool ages) {
    return std::string("Colouring by ") + (ages ? "age" : "kind") +
           " needs the files' kinds and ages, which this scan does not hold (a scan saved or "
           "exported without them): tiles are grey.";
}

}  // namespace talvek
