#include "store/diff.h"

#include "scan/scan_run.h"
#include "store/tree_pairing.h"

#include <algorithm>

namespace talvek::store {

namespace {

// A row before its text: the path is made only once the rows are in order.
struct Change {
    uint64_t rank;       // of the relative path (tree_pairing.h)
    int64_t root, tree;  // bytes, new minus old
    const char* mark;
    bool old;  // `path` is the old scan's
    DirList::PathId path;
};

int64_t Minus(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The slot of each path of `dirs` that has a record, else kUnpaired.
std::vector<uint32_t> RecordOf(const DirList& dirs) {
    std::vector<uint32_t> record(dirs.PathCount(), kUnpaired);
    const auto slots = dirs.slots();
    for (size_t i = 0; i < slots.size(); ++i)
        if (record[slots[i].path] == kUnpaired) record[slots[i].path] = static_cast<uint32_t>(i);
    return record;
}

bool CountedOnDisk(const SaveHeader& h) { return h.sizeKinds & kCountedOnDisk; }

const char* MeasureText(bool onDisk) { return onDisk ? "on disk" : "apparent sizes"; }

std::string StartText(const SaveHeader& h) {
    return h.start ? platform::DateTimeText(*h.start) : std::string("(no start time)");
}

}  // namespace

std::string SignedText(int64_t v) { return v > 0 ? "+" + std::to_string(v) : std::to_string(v); }

DiffResult DiffScans(const SaveHeader& oldHeader, const DirList& oldDirs,
                     const SaveHeader& newHeader, const DirList& newDirs, bool all) {
    DiffResult d;
    const bool onDisk = CountedOnDisk(newHeader);
    // OLD's sizes in NEW's measure: its counted pair, or else its other one.
    const bool oldOther = CountedOnDisk(oldHeader) != onDisk;
    if (oldOther && !(oldHeader.sizeKinds & kDiskSizes)) {
        d.error = std::string("its sizes are ") + MeasureText(!onDisk) + " only, the new scan's " +
                  MeasureText(onDisk) + ": the two cannot be compared";
        return d;
    }
    const auto rootOf = oldOther ? &DirList::Slot::rootOther : &DirList::Slot::rootsize;
    const auto treeOf = oldOther ? &DirList::Slot::dirOther : &DirList::Slot::dirsize;
    const int64_t oldTotal = oldOther ? oldHeader.totalOtherBytes : oldHeader.totalBytes;
    const TreePairing pairing = PairTrees(oldDirs, newDirs);
    const std::vector<uint32_t> oldRecord = RecordOf(oldDirs);
    const auto oldSlots = oldDirs.slots();
    std::vector<bool> matched(oldSlots.size(), false);
    std::vector<Change> changes;
    for (const DirList::Slot& s : newDirs.slots()) {
        const uint32_t partner = pairing.oldOf[s.path];
        const uint32_t o = partner == kUnpaired ? kUnpaired : oldRecord[partner];
        const uint64_t rank = pairing.newRank[s.path];
        if (o == kUnpaired || matched[o]) {
            changes.push_back({rank, s.rootsize, s.dirsize, " (new)", false, s.path});
            continue;
        }
        matched[o] = true;
        const int64_t root = Minus(s.rootsize, oldSlots[o].*rootOf);
        const int64_t tree = Minus(s.dirsize, oldSlots[o].*treeOf);
        if (all || root != 0 || tree != 0) changes.push_back({rank, root, tree, "", false, s.path});
    }
    for (size_t o = 0; o < oldSlots.size(); ++o)
        if (!matched[o])
            changes.push_back({pairing.oldRank[oldSlots[o].path], -(oldSlots[o].*rootOf),
                               -(oldSlots[o].*treeOf), " (gone)", true, oldSlots[o].path});
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        if (a.tree != b.tree) return a.tree > b.tree;
        return a.rank != b.rank ? a.rank < b.rank : a.old < b.old;
    });

    size_t w1 = 0, w2 = 0;
    for (const Change& c : changes) {
        w1 = std::max(w1, SignedText(c.root / 1024).size());
        w2 = std::max(w2, SignedText(c.tree / 1024).size());
    }
    d.rows.reserve(changes.size());
    for (const Change& c : changes) {
        const std::string root = SignedText(c.root / 1024), tree = SignedText(c.tree / 1024);
        std::string row(w1 - root.size(), ' ');
        row += root;
        row += " KB ";
        row.append(w2 - tree.size() + 1, ' ');
        row += tree;
        row += " KB ";
        row += newHeader.root;
        row += RelativePath(c.old ? oldDirs : newDirs, c.path);
        row += c.mark;
        d.rows.push_back(std::move(row));
    }
    auto describe = [&d](const char* side, const SaveHeader& h) {
        d.protocol.push_back(side + StartText(h) + " " + h.root);
        if (std::string sizes = SizesLine(h.options); !sizes.empty())
            d.protocol.push_back(std::move(sizes));
    };
    describe("Old: ", oldHeader);
    describe("New: ", newHeader);
    if (oldOther)
        d.protocol.push_back(std::string("Compared ") + MeasureText(onDisk) +
                             ": the old scan's second measure");
    d.protocol.push_back(TotalLine(newHeader.totalBytes));
    const int64_t change = Minus(newHeader.totalBytes, oldTotal);
    d.protocol.push_back("Change:" + SignedText(change) + "  (" + SignedText(change / 1024 / 1024) +
                         " MB )");
    return d;
}

}  // namespace talvek::store
