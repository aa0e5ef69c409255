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

// Which of OLD's two measures is compared with NEW's counted one.
struct OldMeasure {
    decltype(&DirList::Slot::rootsize) root;
    decltype(&DirList::Slot::dirsize) tree;
};

// Every record of NEW paired with OLD's (changed ones only unless `all`), then OLD's unpaired
// ones as gone; largest tree growth first, equal changes by path.
std::vector<Change> Changes(const DirList& oldDirs, const DirList& newDirs, OldMeasure m,
                            bool all) {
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
        const int64_t root = Minus(s.rootsize, oldSlots[o].*m.root);
        const int64_t tree = Minus(s.dirsize, oldSlots[o].*m.tree);
        if (all || root != 0 || tree != 0) changes.push_back({rank, root, tree, "", false, s.path});
    }
    for (size_t o = 0; o < oldSlots.size(); ++o)
        if (!matched[o])
            changes.push_back({pairing.oldRank[oldSlots[o].path], -(oldSlots[o].*m.root),
                               -(oldSlots[o].*m.tree), " (gone)", true, oldSlots[o].path});
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        if (a.tree != b.tree) return a.tree > b.tree;
        return a.rank != b.rank ? a.rank < b.rank : a.old < b.old;
    });
    return changes;
}

// The rows of `changes`: both changes in KB, aligned, then the path under NEW's root.
std::vector<std::string> ChangeRows(const std::vector<Change>& changes, const std::string& root,
                                    const DirList& oldDirs, const DirList& newDirs) {
    size_t w1 = 0, w2 = 0;
    for (const Change& c : changes) {
        w1 = std::max(w1, SignedText(c.root / 1024).size());
        w2 = std::max(w2, SignedText(c.tree / 1024).size());
    }
    std::vector<std::string> rows;
    rows.reserve(changes.size());
    for (const Change& c : changes) {
        const std::string rootKb = SignedText(c.root / 1024), treeKb = SignedText(c.tree / 1024);
        std::string row(w1 - rootKb.size(), ' ');
        row += rootKb;
        row += " KB ";
        row.append(w2 - treeKb.size() + 1, ' ');
        row += treeKb;
        row += " KB ";
        row += root;
        row += RelativePath(c.old ? oldDirs : newDirs, c.path);
        row += c.mark;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Both scans' start, root and measure, then NEW's total and the change from OLD's.
std::vector<std::string> DiffProtocol(const SaveHeader& oldHeader, const SaveHeader& newHeader,
                                      bool oldOther) {
    std::vector<std::string> protocol;
    auto describe = [&protocol](const char* side, const SaveHeader& h) {
        protocol.push_back(side + StartText(h) + " " + h.root);
        if (std::string sizes = SizesLine(h.options); !sizes.empty())
            protocol.push_back(std::move(sizes));
    };
    describe("Old: ", oldHeader);
    describe("New: ", newHeader);
    if (oldOther)
        protocol.push_back(std::string("Compared ") + MeasureText(CountedOnDisk(newHeader)) +
                           ": the old scan's second measure");
    protocol.push_back(TotalLine(newHeader.totalBytes));
    const int64_t oldTotal = oldOther ? oldHeader.totalOtherBytes : oldHeader.totalBytes;
    const int64_t change = Minus(newHeader.totalBytes, oldTotal);
    protocol.push_back("Change:" + SignedText(change) + "  (" + SignedText(change / 1024 / 1024) +
                       " MB )");
    return protocol;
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
    const OldMeasure measure = oldOther
                                   ? OldMeasure{&DirList::Slot::rootOther, &DirList::Slot::dirOther}
                                   : OldMeasure{&DirList::Slot::rootsize, &DirList::Slot::dirsize};
    d.rows = ChangeRows(Changes(oldDirs, newDirs, measure, all), newHeader.root, oldDirs, newDirs);
    d.protocol = DiffProtocol(oldHeader, newHeader, oldOther);
    return d;
}

}  // namespace talvek::store
