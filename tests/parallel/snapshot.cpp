/*
 * Copies what a finished or stopped directory walk left in its ScanState into plain vectors, then
 * either compares two such copies exactly or checks that one is a well-formed part of the other.
 * Both kinds of walk start from a fresh ScanState and pass through the same Take, so their results
 * line up field by field. Slots and paths share one index, and the checks count on the root being
 * last. Both checks return text that is empty on success, so a test can compare it with "" and
 * show the reason on failure.
 */
#include "tests/parallel/snapshot.h"

#include "scan/parallel_walk.h"
#include "scan/scan_dir.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace talvek::ptest {

namespace {

std::string Record(const Snapshot& s, size_t i) {
    const DirList::Slot& r = s.slots[i];
    return "#" + std::to_string(i) + " " + s.paths[i] + " (" + std::to_string(r.rootsize) + ", " +
           std::to_string(r.dirsize) + "; other " + std::to_string(r.rootOther) + ", " +
           std::to_string(r.dirOther) + ", path id " + std::to_string(r.path) + ")";
}

// Expects a path that ends in '/'. The search starts just before that slash and keeps the one it
// finds: for "/r/a/" it starts at index 3, stops at index 2 and returns "/r/".
std::string Parent(const std::string& path) {
    const size_t cut = path.rfind('/', path.size() - 2);
    return path.substr(0, cut + 1);
}

}  // namespace

Snapshot Take(const ScanState& s) {
    Snapshot out;
    const auto slots = s.Dirs.slots();
    out.slots.assign(slots.begin(), slots.end());
    // Dirs.path counts from the other end than the slots do, so positions run downwards: with 3
    // records, path(2) belongs to slots[0].
    for (size_t pos = s.Dirs.size(); pos-- > 0;) out.paths.push_back(s.Dirs.path(pos));
    out.lines = s.Log.Lines();
    out.total = s.TotalBytes;
    out.totalOther = s.TotalOtherBytes;
    return out;
}

Snapshot Sequential(const std::string& root, const WalkOptions& options) {
    ScanState s;
    s.Options = options;
    ScanDir(s, root, [] {});
    return Take(s);
}

Snapshot Parallel(const std::string& root, unsigned workers, const ParallelGrowth& growth,
                  const WalkOptions& options) {
    ScanState s;
    s.Options = options;
    ParallelWalk(
        s, root, workers, [] {}, nullptr, growth);
    return Take(s);
}

// Compares the records over the shared length before the counts, so a record missing in the middle
// is reported by name as the first pair that differs. The count message is left for lists where
// one is the start of the other.
std::string Difference(const Snapshot& e, const Snapshot& a) {
    for (size_t i = 0; i < std::min(e.slots.size(), a.slots.size()); ++i) {
        const DirList::Slot &x = e.slots[i], &y = a.slots[i];
        if (x.rootsize != y.rootsize || x.dirsize != y.dirsize || x.rootOther != y.rootOther ||
            x.dirOther != y.dirOther || x.path != y.path || e.paths[i] != a.paths[i])
            return "expected " + Record(e, i) + ", got " + Record(a, i);
    }
    if (e.slots.size() != a.slots.size())
        return "expected " + std::to_string(e.slots.size()) + " records, got " +
               std::to_string(a.slots.size());
    if (e.lines != a.lines) {
        std::string text = "protocol lines differ; expected:\n";
        for (const auto& l : e.lines) text += "  " + l + "\n";
        text += "got:\n";
        for (const auto& l : a.lines) text += "  " + l + "\n";
        return text;
    }
    if (e.total != a.total || e.totalOther != a.totalOther)
        return "expected TotalBytes " + std::to_string(e.total) + " (other " +
               std::to_string(e.totalOther) + "), got " + std::to_string(a.total) + " (" +
               std::to_string(a.totalOther) + ")";
    return {};
}

std::string Inconsistency(const Snapshot& p, const Snapshot& full) {
    if (p.slots.empty()) return "no records";
    std::map<std::string, const DirList::Slot*> known;
    for (size_t i = 0; i < full.slots.size(); ++i) known[full.paths[i]] = &full.slots[i];
    // Needs at least one record in `full`; only `p` is checked for being empty.
    const std::string& root = full.paths.back();
    if (p.paths.back() != root) return "front record is not the root: " + p.paths.back();
    std::map<std::string, int64_t> childTrees;  // sums of the children's tree sizes so far
    std::set<std::string> seen, parents;
    for (size_t i = 0; i < p.slots.size(); ++i) {
        const std::string& path = p.paths[i];
        const DirList::Slot& r = p.slots[i];
        const auto it = known.find(path);
        if (it == known.end()) return "not a directory of the tree: " + Record(p, i);
        if (!seen.insert(path).second) return "twice: " + Record(p, i);
        if (r.rootsize < 0 || r.rootsize > it->second->rootsize || r.dirsize > it->second->dirsize)
            return "beyond the full walk: " + Record(p, i);
        // A directory without recorded children gets 0 from operator[]. With 10 bytes of its own
        // and one child tree of 5, dirsize must be 15.
        if (r.dirsize != r.rootsize + childTrees[path])
            return "tree size is not own size plus the children's: " + Record(p, i);
        if (path != root) {
            // A child arriving after its parent would be missing from the sum already checked
            // above, so the order is enforced here.
            if (seen.count(Parent(path))) return "after its parent: " + Record(p, i);
            childTrees[Parent(path)] += r.dirsize;
            parents.insert(Parent(path));
        }
    }
    // Has to wait for the end of the loop, because a parent's record comes after those of its
    // children.
    for (const auto& path : parents) {
        if (!seen.count(path)) return "records below a directory without one: " + path;
    }
    if (p.total != p.slots.back().dirsize) return "TotalBytes is not the root's tree size";
    // Looks for membership only: neither the order nor the number of repeated lines is compared.
    for (const auto& l : p.lines) {
        if (std::find(full.lines.begin(), full.lines.end(), l) == full.lines.end())
            return "a line the full walk has not: " + l;
    }
    return {};
}

}  // namespace talvek::ptest
