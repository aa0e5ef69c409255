#include "store/merge.h"

#include "platform/platform.h"
#include "scan/exclusions.h"
#include "scan/file_tally.h"
#include "scan/scan_run.h"
#include "scan/walk_options.h"
#include "store/tree_builder.h"

#include <algorithm>
#include <memory>

namespace talvek::store {

namespace {

using Id = TreeBuilder::Id;

int64_t Minus(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The path of the scan's root: the top of the chain of the record the walk pushed last.
DirList::PathId TopOf(const DirList& dirs) {
    DirList::PathId top = dirs.at(0).path;
    while (dirs.Parent(top) != DirList::kNoPath) top = dirs.Parent(top);
    return top;
}

// What each record's tree size holds beyond its own files and its subdirectories' trees: a walk
// that stopped early leaves such a part.
struct Extras {
    std::vector<int64_t> counted, other;  // by slot
    explicit Extras(const DirList& dirs) {
        const auto slots = dirs.slots();
        std::vector<uint32_t> slotOf(dirs.PathCount(), UINT32_MAX);
        for (size_t i = 0; i < slots.size(); ++i) slotOf[slots[i].path] = static_cast<uint32_t>(i);
        // First the sums of the subdirectories' trees, each record's parent being the nearest
        // path above it that has one.
        counted.assign(slots.size(), 0);
        other.assign(slots.size(), 0);
        for (const DirList::Slot& s : slots) {
            DirList::PathId p = dirs.Parent(s.path);
            while (p != DirList::kNoPath && slotOf[p] == UINT32_MAX) p = dirs.Parent(p);
            if (p == DirList::kNoPath) continue;
            counted[slotOf[p]] = Minus(counted[slotOf[p]], Minus(0, s.dirsize));
            other[slotOf[p]] = Minus(other[slotOf[p]], Minus(0, s.dirOther));
        }
        for (size_t i = 0; i < slots.size(); ++i) {
            counted[i] = Minus(Minus(slots[i].dirsize, slots[i].rootsize), counted[i]);
            other[i] = Minus(Minus(slots[i].dirOther, slots[i].rootOther), other[i]);
        }
    }
};

// Adds every path and record of `dirs` below `at`, which takes its top's place; with `mark`
// each directory it brings is marked as the piece's.
std::string Graft(TreeBuilder& b, const DirList& dirs, Id at, bool mark) {
    if (dirs.empty()) return {};
    const size_t n = dirs.PathCount();
    std::vector<Id> map(n, TreeBuilder::kNone);
    map[TopOf(dirs)] = at;
    // Below a directory the tree has nothing yet, every path is new: no lookups. Only the
    // chains to the pieces' roots are looked up later, and pieces lie outside each other.
    const bool fresh = mark && !b.HasFlag(at, TreeBuilder::kParent);
    b.MarkPathOnly(at);
    if (mark) b.SetFlag(at, TreeBuilder::kMarked);
    for (size_t id = 0; id < n; ++id) {
        const DirList::PathId p = dirs.Parent(static_cast<DirList::PathId>(id));
        if (p == DirList::kNoPath || map[p] == TreeBuilder::kNone) continue;
        std::string_view name = dirs.Segment(static_cast<DirList::PathId>(id));
        if (!name.empty()) name.remove_suffix(1);
        const Id c = fresh ? b.NewChild(map[p], name) : b.Child(map[p], name);
        if (c == TreeBuilder::kNone) return "too many directories";
        map[id] = c;
        b.MarkPathOnly(c);
        if (mark) b.SetFlag(c, TreeBuilder::kMarked);
    }
    const Extras extras(dirs);
    const auto slots = dirs.slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        const Id c = map[slots[i].path];
        if (c == TreeBuilder::kNone) continue;
        b.SetRecord(c, slots[i].rootsize, slots[i].rootOther, extras.counted[i], extras.other[i]);
    }
    return {};
}

std::string When(const SaveHeader& h) {
    return h.start ? platform::DateTimeText(*h.start) : std::string("(no start time)");
}

// Why `piece` cannot be merged into `base`; empty when it can.
std::string Mismatch(const ScanPart& base, const ScanPart& piece) {
    const SaveHeader& b = base.header;
    const SaveHeader& p = piece.header;
    if (piece.dirs.empty()) return "the scan holds no directory";
    if (p.root.size() <= b.root.size() || !p.root.starts_with(b.root))
        return "its root " + p.root + " is not below the base's root " + b.root;
    if (p.sizeKinds != b.sizeKinds || p.options.diskUsage != b.options.diskUsage)
        return "its sizes were counted in another measure than the base's";
    if (p.options.linksOnce != b.options.linksOnce ||
        p.options.oneFileSystem != b.options.oneFileSystem)
        return "it was scanned with other options than the base (" + SizesLine(p.options) + ")";
    for (const std::string& pattern : p.options.excludes)
        if (std::find(b.options.excludes.begin(), b.options.excludes.end(), pattern) ==
            b.options.excludes.end())
            return "it leaves out " + pattern + ", which the base does not";
    return {};
}

// The base's patterns less those that leave out a piece's root (and no piece's own).
std::vector<std::string> MergedExcludes(const ScanPart& base, const std::vector<ScanPart>& pieces) {
    std::vector<std::string> kept;
    for (const std::string& pattern : base.header.options.excludes) {
        Exclusions one({pattern});
        bool anchors = false;
        for (const ScanPart& piece : pieces) {
            std::string_view rel(piece.header.root);
            rel.remove_prefix(base.header.root.size());
            rel.remove_suffix(1);
            const size_t cut = rel.rfind(platform::kSeparator) + 1;
            const auto& own = piece.header.options.excludes;
            if (one.Excluded(rel.substr(0, cut), rel.substr(cut)) &&
                std::find(own.begin(), own.end(), pattern) == own.end())
                anchors = true;
        }
        if (!anchors) kept.push_back(pattern);
    }
    return kept;
}

// The largest files, kinds and ages of every part together, when every part keeps them (each
// part's ages are against its own scan's start); none otherwise.
std::shared_ptr<FileTally> MergedFiles(const ScanPart& base, const std::vector<ScanPart>& pieces) {
    if (!base.header.files) return nullptr;
    for (const ScanPart& piece : pieces)
        if (!piece.header.files) return nullptr;
    auto files = std::make_shared<FileTally>(*base.header.files);
    for (const ScanPart& piece : pieces) {
        files->Merge(*piece.header.files);
        // A piece's kinds and ages as of its walk stay so in the whole.
        for (const std::string& dir : piece.header.files->RescannedDirs())
            files->AddRescannedDir(dir);
    }
    return files;
}

// The protocol: the base's, its options' line for the merged options, a line for the base and
// each piece (with the piece's error lines), the base's last time stamp and the new total.
std::vector<std::string> MergedLines(const ScanPart& base, const std::vector<ScanPart>& pieces,
                                     const WalkOptions& options, int64_t total,
                                     const std::vector<std::string>& unordered, bool files) {
    const std::vector<std::string>& from = base.header.lines;
    std::vector<std::string> lines;
    const size_t stamp = from.size() >= 2 ? from.size() - 2 : from.size();
    for (size_t i = 0; i < stamp; ++i) {
        if (!from[i].starts_with("Sizes:")) {
            lines.push_back(from[i]);
        } else if (std::string s = SizesLine(options); !s.empty()) {
            lines.push_back(std::move(s));
        }
    }
    lines.push_back("Merged: " + base.header.root + " from " + base.file + ", scanned " +
                    When(base.header));
    for (const ScanPart& piece : pieces) {
        lines.push_back("Merged: " + piece.header.root + " from " + piece.file + ", scanned " +
                        When(piece.header));
        for (const std::string& line : piece.header.lines)
            if (line.starts_with("Error: ")) lines.push_back(line);
    }
    const bool someKeep = base.header.files ||
                          std::any_of(pieces.begin(), pieces.end(),
                                      [](const ScanPart& p) { return p.header.files != nullptr; });
    if (!files && someKeep)
        lines.push_back(
            "Merged: the largest files, kinds and ages are left out: not every "
            "scan keeps them");
    for (const std::string& dir : unordered)
        lines.push_back("Merged: " + dir + " could not be listed: its pieces follow its other " +
                        "subdirectories");
    if (stamp < from.size()) lines.push_back(from[stamp]);
    lines.push_back(TotalLine(total));
    return lines;
}

// Why the pieces cannot all be merged (sorted by root first): one inside another, or twice.
std::string Overlap(std::vector<ScanPart>& pieces) {
    std::sort(pieces.begin(), pieces.end(),
              [](const ScanPart& a, const ScanPart& b) { return a.header.root < b.header.root; });
    for (size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].header.root.starts_with(pieces[i - 1].header.root))
            return pieces[i].file + ": its root " + pieces[i].header.root +
                   (pieces[i].header.root == pieces[i - 1].header.root ? " is also the root of "
                                                                       : " lies inside ") +
                   pieces[i - 1].file;
    return {};
}

// Grafts each piece at its root below the base's root; the directories holding the pieces'
// roots, in the pieces' order, into `parents`.
std::string GraftPieces(TreeBuilder& b, const std::string& baseRoot, std::vector<ScanPart>& pieces,
                        std::vector<Id>& parents) {
    for (ScanPart& piece : pieces) {
        Id at = b.Root();
        std::string_view rel(piece.header.root);
        rel.remove_prefix(baseRoot.size());
        Id parent = at;
        for (size_t end; !rel.empty() && at != TreeBuilder::kNone; rel.remove_prefix(end + 1)) {
            end = rel.find(platform::kSeparator);
            parent = at;
            at = b.Child(at, rel.substr(0, end));
        }
        if (at == TreeBuilder::kNone) return "too many directories";
        b.SetFlag(at, TreeBuilder::kCut);
        if (std::string error = Graft(b, piece.dirs, at, true); !error.empty()) return error;
        piece.dirs.Clear();
        if (parents.empty() || parents.back() != parent) parents.push_back(parent);
    }
    return {};
}

// Puts each directory holding a piece's root in the order its listing gives; those that could
// not be listed are returned.
std::vector<std::string> OrderAsListed(TreeBuilder& b, const std::vector<Id>& parents,
                                       const ListingOrder& listing) {
    std::vector<std::string> unordered;
    for (Id p : parents) {
        std::vector<std::string> names;
        if (listing) names = listing(b.FullPath(p));
        if (names.empty()) {
            unordered.push_back(b.FullPath(p));
        } else {
            b.OrderChildren(p, std::move(names));
        }
    }
    return unordered;
}

}  // namespace

std::string MergeScans(ScanPart& base, std::vector<ScanPart>& pieces, SaveHeader& header,
                       DirList& dirs, const ListingOrder& listing) {
    dirs.Clear();
    if (base.dirs.empty()) return base.file + ": the scan holds no directory";
    for (const ScanPart& piece : pieces)
        if (const std::string why = Mismatch(base, piece); !why.empty())
            return piece.file + ": " + why;
    if (std::string why = Overlap(pieces); !why.empty()) return why;

    TreeBuilder b(base.header.root);
    std::string error = Graft(b, base.dirs, b.Root(), false);
    base.dirs.Clear();
    std::vector<Id> parents;
    if (error.empty()) error = GraftPieces(b, base.header.root, pieces, parents);
    const std::vector<std::string> unordered = OrderAsListed(b, parents, listing);
    TreeBuilder::Totals totals;
    std::string root;
    if (error.empty()) error = b.Finish(dirs, totals, root);
    if (!error.empty()) return error;

    header = base.header;
    header.mains.reset();  // by the base's path ids, which the merged tree does not keep
    header.options.excludes = MergedExcludes(base, pieces);
    header.totalBytes = totals.counted;
    header.totalOtherBytes = totals.other;
    header.files = MergedFiles(base, pieces);
    header.lines = MergedLines(base, pieces, header.options, totals.counted, unordered,
                               header.files != nullptr);
    for (const ScanPart& piece : pieces)
        header.sorted = std::max(header.sorted, piece.header.sorted);
    return {};
}

}  // namespace talvek::store
