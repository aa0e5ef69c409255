/*
 * Compares two saved scans and renders the result as text. The old records go into a map keyed by
 * path below the root, and the new ones are looked up in it. Old entries left unmatched are
 * reported as gone. The changes are then sorted, padded into columns and followed by a protocol
 * that names both scans and the total change.
 */
#include "store/diff.h"

#include "scan/scan_run.h"

#include <algorithm>
#include <unordered_map>

namespace talvek::store {

namespace {

struct Sizes {
    int64_t root = 0, tree = 0;
    // Set when the new scan has the same path; entries still false at the end are gone.
    bool matched = false;
};

struct Change {
    std::string relative;
    int64_t root, tree;  // bytes, new minus old
    const char* mark;
};

int64_t Minus(int64_t a, int64_t b) {
    // Subtracting as unsigned wraps where signed overflow would be undefined.
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Each record's path below the root segment of its tree.
template <typename F>
void ForEachRelative(const DirList& dirs, F&& f) {
    // One buffer serves every record, so f must copy the view it gets if it wants to keep it.
    std::string path;
    for (const DirList::Slot& s : dirs.slots()) {
        DirList::PathId top = s.path;
        while (dirs.Parent(top) != DirList::kNoPath) top = dirs.Parent(top);
        path.clear();
        dirs.AppendPath(s.path, path);
        // With "/data" as top segment, "/data/a/b" becomes "/a/b" and the root's own record an
        // empty string. That lets scans of differently named roots match.
        f(std::string_view(path).substr(dirs.Segment(top).size()), s);
    }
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
    // If NEW counted on disk and OLD has apparent sizes alone, there is no common measure, so this
    // returns before any row is built.
    if (oldOther && !(oldHeader.sizeKinds & kDiskSizes)) {
        d.error = std::string("its sizes are ") + MeasureText(!onDisk) + " only, the new scan's " +
                  MeasureText(onDisk) + ": the two cannot be compared";
        return d;
    }
    // Root size, tree size and total must all come from the same measure, so the choice is made
    // once here.
    const auto rootOf = oldOther ? &DirList::Slot::rootOther : &DirList::Slot::rootsize;
    const auto treeOf = oldOther ? &DirList::Slot::dirOther : &DirList::Slot::dirsize;
    const int64_t oldTotal = oldOther ? oldHeader.totalOtherBytes : oldHeader.totalBytes;
    std::unordered_map<std::string, Sizes> old;
    old.reserve(oldDirs.size());
    ForEachRelative(oldDirs, [&](std::string_view rel, const DirList::Slot& s) {
        // emplace does not overwrite: a repeated path keeps its first record.
        old.emplace(std::string(rel), Sizes{s.*rootOf, s.*treeOf});
    });
    std::vector<Change> changes;
    ForEachRelative(newDirs, [&](std::string_view rel, const DirList::Slot& s) {
        auto it = old.find(std::string(rel));
        if (it == old.end()) {
            changes.push_back({std::string(rel), s.rootsize, s.dirsize, " (new)"});
            return;
        }
        it->second.matched = true;
        const int64_t root = Minus(s.rootsize, it->second.root);
        const int64_t tree = Minus(s.dirsize, it->second.tree);
        if (all || root != 0 || tree != 0) changes.push_back({std::string(rel), root, tree, ""});
    });
    for (const auto& [rel, sizes] : old)
        if (!sizes.matched) changes.push_back({rel, -sizes.root, -sizes.tree, " (gone)"});
    // The path breaks ties because the map yields the gone entries in no fixed order; without it
    // equal rows could change places.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        return a.tree != b.tree ? a.tree > b.tree : a.relative < b.relative;
    });

    size_t w1 = 0, w2 = 0;
    for (const Change& c : changes) {
        // Division truncates towards zero, so a change of 1023 or -1023 bytes keeps its row but
        // shows as 0.
        w1 = std::max(w1, SignedText(c.root / 1024).size());
        w2 = std::max(w2, SignedText(c.tree / 1024).size());
    }
    d.rows.reserve(changes.size());
    for (const Change& c : changes) {
        const std::string root = SignedText(c.root / 1024), tree = SignedText(c.tree / 1024);
        // With w1 at 5, "+12" gets two leading spaces, so the KB columns line up.
        std::string row(w1 - root.size(), ' ');
        row += root;
        row += " KB ";
        row.append(w2 - tree.size() + 1, ' ');
        row += tree;
        row += " KB ";
        row += newHeader.root;
        row += c.relative;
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
    // Whole megabytes, truncated: -1572864 bytes gives "-1 MB".
    d.protocol.push_back("Change:" + SignedText(change) + "  (" + SignedText(change / 1024 / 1024) +
                         " MB )");
    return d;
}

}  // namespace talvek::store
