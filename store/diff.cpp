/*
 * Compares two scans and turns the differences into sorted rows and a few summary lines. DiffScans
 * first settles which of OLD's measures to use, then Matcher pairs the records through PairTrees
 * and collects a DiffChange for each row. DiffRows takes over those changes and formats a row only
 * on request, going back to NEW's records for the paths that still exist. The total change comes
 * from the two headers, not from adding up rows.
 */
#include "store/diff.h"

#include "scan/scan_run.h"
#include "store/tree_pairing.h"

#include <algorithm>

namespace talvek::store {

namespace {

int64_t Minus(int64_t a, int64_t b) {
    // Unsigned subtraction wraps where signed overflow would be undefined; a difference that fits
    // in int64_t comes out exact.
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The slot of each path of `dirs` that has a record, else kUnpaired.
std::vector<uint32_t> RecordOf(const DirList& dirs) {
    std::vector<uint32_t> record(dirs.PathCount(), kUnpaired);
    const auto slots = dirs.slots();
    // When several records share a path, the first stands for it. OLD's further ones are then
    // never matched and end up as gone.
    for (size_t i = 0; i < slots.size(); ++i)
        if (record[slots[i].path] == kUnpaired) record[slots[i].path] = static_cast<uint32_t>(i);
    return record;
}

bool CountedOnDisk(const SaveHeader& h) { return h.sizeKinds & kCountedOnDisk; }

const char* MeasureText(bool onDisk) { return onDisk ? "on disk" : "apparent sizes"; }

std::string StartText(const SaveHeader& h) {
    return h.start ? platform::DateTimeText(*h.start) : std::string("(no start time)");
}

// OLD's sizes in NEW's measure: its counted pair, or else its other one.
struct OldMeasure {
    bool other;
    // Pointers to members let the same comparison code read either pair of sizes.
    int64_t DirList::Slot::*root;
    int64_t DirList::Slot::*tree;
};

// Every record of NEW against its partner in OLD, then OLD's records that have none.
class Matcher {
  public:
    Matcher(const DirList& o, const DirList& n, OldMeasure m)
        : o_(o), n_(n), m_(m), pairing_(PairTrees(o, n)), oldRecord_(RecordOf(o)) {}

    void Run(bool all, std::vector<int64_t>* oldTrees) {
        const auto oldSlots = o_.slots();
        const auto newSlots = n_.slots();
        std::vector<bool> matched(oldSlots.size(), false);
        if (oldTrees) oldTrees->assign(newSlots.size(), kNoOldTree);
        for (size_t i = 0; i < newSlots.size(); ++i) {
            const DirList::Slot& s = newSlots[i];
            const uint32_t partner = pairing_.oldOf[s.path];
            // kUnpaired is not an index, so it is tested before the lookup. A paired path can also
            // have no record in OLD, and the lookup then gives kUnpaired too.
            const uint32_t o = partner == kUnpaired ? kUnpaired : oldRecord_[partner];
            const uint64_t rank = pairing_.newRank[s.path];
            const auto slot = static_cast<uint32_t>(i);
            // Each OLD record is claimed once, so a second NEW record with the same partner counts
            // as new and no old size is subtracted twice. The change of a new row is its whole
            // size.
            if (o == kUnpaired || matched[o]) {
                changes.push_back({rank, s.rootsize, s.dirsize, slot, DiffChange::kNew});
                continue;
            }
            matched[o] = true;
            if (oldTrees) (*oldTrees)[i] = oldSlots[o].*m_.tree;
            const int64_t root = Minus(s.rootsize, oldSlots[o].*m_.root);
            const int64_t tree = Minus(s.dirsize, oldSlots[o].*m_.tree);
            // `all` matters only here: new and gone directories get a row even when their sizes
            // are zero.
            if (all || root != 0 || tree != 0)
                changes.push_back({rank, root, tree, slot, DiffChange::kChanged});
        }
        for (size_t o = 0; o < oldSlots.size(); ++o) {
            if (matched[o]) continue;
            // Taken before the push, so it is the index the path is about to get.
            const auto gone = static_cast<uint32_t>(gonePaths.size());
            gonePaths.push_back(RelativePath(o_, oldSlots[o].path));
            changes.push_back({pairing_.oldRank[oldSlots[o].path], -(oldSlots[o].*m_.root),
                               -(oldSlots[o].*m_.tree), gone, DiffChange::kGone});
        }
        // Growth comes first and shrinkage last, as in +5, 0, -3. Ranks from both scans are
        // compared with each other, and the mark decides when one path has, say, both a changed
        // and a new row.
        std::sort(changes.begin(), changes.end(), [](const DiffChange& a, const DiffChange& b) {
            if (a.tree != b.tree) return a.tree > b.tree;
            return a.rank != b.rank ? a.rank < b.rank : a.mark < b.mark;
        });
    }

    std::vector<DiffChange> changes;
    std::vector<std::string> gonePaths;

  private:
    const DirList& o_;
    const DirList& n_;
    const OldMeasure m_;
    const TreePairing pairing_;
    const std::vector<uint32_t> oldRecord_;
};

std::vector<std::string> Protocol(const SaveHeader& oldHeader, const SaveHeader& newHeader,
                                  bool oldOther, int64_t change) {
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
    // Both divisions truncate toward zero: a change of -1500000 bytes shows as -1 MB, and one of
    // -500000 as 0.
    protocol.push_back("Change:" + SignedText(change) + "  (" + SignedText(change / 1024 / 1024) +
                       " MB )");
    return protocol;
}

}  // namespace

std::string SignedText(int64_t v) { return v > 0 ? "+" + std::to_string(v) : std::to_string(v); }

DiffRows::DiffRows(const DirList& newDirs, std::string root, std::vector<DiffChange> changes,
                   std::vector<std::string> gonePaths)
    : newDirs_(&newDirs),
      root_(std::move(root)),
      changes_(std::move(changes)),
      gonePaths_(std::move(gonePaths)) {
    // The widths cover all rows in the same KB text Append writes. Append subtracts text lengths
    // from them as unsigned numbers, so a different rounding in one place could make the padding
    // wrap to a huge count.
    for (const DiffChange& c : changes_) {
        rootWidth_ = std::max(rootWidth_, SignedText(c.root / 1024).size());
        treeWidth_ = std::max(treeWidth_, SignedText(c.tree / 1024).size());
    }
}

void DiffRows::Append(size_t i, std::string& out) const {
    const DiffChange& c = changes_[i];
    const std::string root = SignedText(c.root / 1024), tree = SignedText(c.tree / 1024);
    out.append(rootWidth_ - root.size(), ' ');
    out += root;
    out += " KB ";
    // The extra blank separates the columns even at full width: with widths 4 and 5, changes of
    // 2048 and 1048576 bytes give "  +2 KB  +1024 KB ". A change under 1 KB keeps its row but
    // reads 0.
    out.append(treeWidth_ - tree.size() + 1, ' ');
    out += tree;
    out += " KB ";
    out += PathOf(i);
    if (c.mark == DiffChange::kNew) out += " (new)";
    if (c.mark == DiffChange::kGone) out += " (gone)";
}

std::string DiffRows::Text(size_t i) const {
    std::string row;
    Append(i, row);
    return row;
}

std::string DiffRows::PathOf(size_t i) const {
    const DiffChange& c = changes_[i];
    // `ref` has two meanings, so the mark must be checked before it is used: an index into
    // gonePaths_ for a gone row, a slot of NEW otherwise.
    return root_ + (c.mark == DiffChange::kGone
                        ? gonePaths_[c.ref]
                        : RelativePath(*newDirs_, newDirs_->slots()[c.ref].path));
}

size_t DiffRows::MemoryBytes() const {
    size_t bytes = changes_.capacity() * sizeof(DiffChange) +
                   gonePaths_.capacity() * sizeof(std::string) + root_.capacity();
    for (const std::string& p : gonePaths_)
        if (p.capacity() > std::string().capacity()) bytes += p.capacity() + 1;
    return bytes;
}

DiffResult DiffScans(const SaveHeader& oldHeader, const DirList& oldDirs,
                     const SaveHeader& newHeader, const DirList& newDirs, bool all,
                     std::vector<int64_t>* oldTrees) {
    DiffResult d;
    const bool onDisk = CountedOnDisk(newHeader);
    const bool oldOther = CountedOnDisk(oldHeader) != onDisk;
    // OLD's second measure is needed only when the two scans counted differently. Without it the
    // function returns before matching, so `oldTrees` is left as the caller passed it.
    if (oldOther && !(oldHeader.sizeKinds & kDiskSizes)) {
        d.error = std::string("its sizes are ") + MeasureText(!onDisk) + " only, the new scan's " +
                  MeasureText(onDisk) + ": the two cannot be compared";
        return d;
    }
    const OldMeasure m = oldOther
                             ? OldMeasure{true, &DirList::Slot::rootOther, &DirList::Slot::dirOther}
                             : OldMeasure{false, &DirList::Slot::rootsize, &DirList::Slot::dirsize};
    {
        // The block ends the matcher's life, and with it the pairing and lookup tables, once its
        // rows have been moved out.
        Matcher matcher(oldDirs, newDirs, m);
        matcher.Run(all, oldTrees);
        d.rows = DiffRows(newDirs, newHeader.root, std::move(matcher.changes),
                          std::move(matcher.gonePaths));
    }
    // The old total must be in the same measure as the rows, or the change would mix on-disk and
    // apparent bytes.
    d.oldTotal = oldOther ? oldHeader.totalOtherBytes : oldHeader.totalBytes;
    d.change = Minus(newHeader.totalBytes, d.oldTotal);
    d.protocol = Protocol(oldHeader, newHeader, oldOther, d.change);
    return d;
}

}  // namespace talvek::store
