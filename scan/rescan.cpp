#include "scan/rescan.h"

#include "scan/walk.h"

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace talvek {

namespace {

// Whether the directory is gone: its parent no longer lists it as a directory. Asking the parent
// needs no system error codes (which differ between systems); only when the parent cannot be
// read either does the directory's own failure decide.
// Both are opened as the rescan's walk opens its root: below the scan root, following no link,
// so a parent replaced by a link makes the directory gone, not found elsewhere.
bool Gone(const std::string& path, const std::string& scanRoot) {
    const size_t end = path.size() - 1;  // the trailing separator
    const size_t cut = path.rfind(platform::kSeparator, end - 1);
    if (end == 0 || cut == std::string::npos) return false;  // a file system's root stays
    const std::string_view name = std::string_view(path).substr(cut + 1, end - cut - 1);
    platform::ReadOptions below;
    below.scanRoot = scanRoot;
    platform::DirCursor parent(below);
    const auto r = parent.EnterRoot(path.substr(0, cut + 1));
    if (r.status == platform::DirCursor::Status::Read) {
        for (const auto& e : parent.Entries())
            if (e.isDir && e.name == name) return false;
        return true;
    }
    platform::DirCursor self(below);
    const auto own = self.EnterRoot(path);
    return own.status == platform::DirCursor::Status::Failed &&
           (own.error == ENOENT || own.error == ENOTDIR);
}

// Marks the subtree of `dir` among the path ids (a parent's id is below its children's).
std::vector<bool> SubtreeOf(const DirList& dirs, DirList::PathId dir) {
    std::vector<bool> in(dirs.PathCount(), false);
    in[dir] = true;
    for (size_t id = dir + 1; id < in.size(); ++id) {
        const DirList::PathId p = dirs.Parent(static_cast<DirList::PathId>(id));
        if (p != DirList::kNoPath && in[p]) in[id] = true;
    }
    return in;
}

// The scan's ledger after the rescan: what it counted outside the subtree, and what the new
// walk counted (`fresh` began as the first; its own entries name fresh path ids, `id` maps them).
template <class InSubtree>
void KeepLinks(LinkLedger& scan, const LinkLedger& fresh, InSubtree&& inSubtree,
               const std::vector<DirList::PathId>& id) {
    scan.Forget(inSubtree);
    fresh.ForEach([&](const LinkLedger::Identity& file, DirList::PathId where) {
        if (!scan.Contains(file) && where < id.size()) scan.FirstSight(file, id[where]);
    });
}

// Walks `path` again into `fresh`, as a part of the scan (BeginWalk): below its root, with its
// options, and with the hard links it counted outside this subtree. False when a stop ended it.
template <class InSubtree>
bool WalkAgain(ScanState& state, const std::string& path, unsigned threads,
               const std::function<void()>& yield, InSubtree&& inSubtree, ScanState& fresh) {
    fresh.Options = state.Options;  // counted as the scan counted
    if (state.Options.linksOnce) {
        fresh.Links = state.Links;
        fresh.Links.Forget(inSubtree);
    }
    // A stop asked of the scan (STOP, closing the window) ends this walk too.
    fresh.StopRequested = state.StopRequested.load();
    Walk(fresh, path, threads, [&] {
        yield();
        if (state.StopRequested.load(std::memory_order_relaxed)) fresh.StopRequested = true;
    });
    if (fresh.StopRequested.load() || state.StopRequested.load()) return false;
    for (const std::string& line : fresh.Log.Lines()) state.Log.Add(line);
    return true;
}

// The fresh walk's records with their paths made again under the directory's parent path
// (fresh path 0 is its root); `id` gets the state's path id of every fresh one.
std::vector<DirList::Slot> Readdressed(DirList& dirs, DirList::PathId dir, const DirList& fresh,
                                       std::vector<DirList::PathId>& id) {
    std::vector<DirList::Slot> added;
    const std::span<const DirList::Slot> fs = fresh.slots();
    if (fs.empty()) return added;
    id.resize(fresh.PathCount());
    id[0] = dirs.AddPath(dirs.Parent(dir), dirs.Segment(dir));
    for (DirList::PathId p = 1; p < id.size(); ++p)
        id[p] = dirs.AddPath(id[fresh.Parent(p)], fresh.Segment(p));
    added.reserve(fs.size());
    for (const DirList::Slot& s : fs)
        added.push_back({s.rootsize, s.dirsize, s.rootOther, s.dirOther, id[s.path]});
    return added;
}

// The old records with `added` in place of the subtree's (at `at`), each ancestor's tree sizes
// moved by the change.
template <class InSubtree>
void Splice(DirList& dirs, DirList::PathId dir, const std::vector<DirList::Slot>& old, size_t at,
            const std::vector<DirList::Slot>& added, InSubtree&& inSubtree, int64_t delta,
            int64_t deltaOther) {
    std::vector<bool> ancestor(dirs.PathCount(), false);
    for (DirList::PathId p = dirs.Parent(dir); p != DirList::kNoPath; p = dirs.Parent(p))
        ancestor[p] = true;
    std::vector<DirList::Slot> slots;
    slots.reserve(old.size() + added.size());
    for (size_t i = 0; i < old.size(); ++i) {
        if (i == at) slots.insert(slots.end(), added.begin(), added.end());
        DirList::Slot s = old[i];
        if (inSubtree(s.path)) continue;
        if (ancestor[s.path]) {
            s.dirsize += delta;
            s.dirOther += deltaOther;
        }
        slots.push_back(s);
    }
    dirs.ReplaceSlots(slots);  // copied into the list's own array
}

// The scan's mains after the rescan: the old subtree's have none, the walk's new directories
// their own (fresh path ids mapped by `id`, its kind numbers by name).
template <class InSubtree>
void KeepMains(DirKinds& mains, const DirKinds& fresh, InSubtree&& inSubtree,
               const std::vector<DirList::PathId>& id) {
    for (size_t p = 0; p < mains.size(); ++p)
        if (inSubtree(static_cast<DirList::PathId>(p)))
            mains.Set(static_cast<DirList::PathId>(p), {});
    std::vector<uint16_t> number(fresh.KindCount());
    for (size_t k = 0; k < number.size(); ++k)
        number[k] = mains.Number(fresh.Name(static_cast<uint16_t>(k)));
    for (size_t p = 0; p < id.size(); ++p) {
        OwnMain m = fresh.Of(static_cast<DirList::PathId>(p));
        if (m.kind < number.size()) m.kind = number[m.kind];
        if (m != OwnMain{}) mains.Set(id[p], m);
    }
}

// The scan's tally after the rescan of `path` (the walk tallied into `fresh`): of a walk of the
// scan root, the walk's own; else its largest files follow (file_tally.h).
void FollowTally(ScanState& state, bool root, const std::string& path,
                 std::unique_ptr<FileTally> fresh) {
    if (root) {
        state.Files = std::move(fresh);
        return;
    }
    state.Files->Rescanned(path, *fresh);
}

}  // namespace

RescanResult Rescan(ScanState& state, DirList::PathId dir, unsigned threads,
                    const std::function<void()>& yield) {
    RescanResult result;
    DirList& dirs = state.Dirs;
    if (dir >= dirs.PathCount()) return result;
    const std::vector<DirList::Slot> old(dirs.slots().begin(), dirs.slots().end());
    size_t at = old.size();
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i].path == dir) at = i;
    if (at == old.size()) return result;
    result.found = true;

    std::string path;
    dirs.AppendPath(dir, path);
    const std::vector<bool> drop = SubtreeOf(dirs, dir);
    const auto inSubtree = [&drop](DirList::PathId p) { return p < drop.size() && drop[p]; };
    ScanState fresh;
    fresh.ScanRoot = state.ScanRoot.empty() ? path : state.ScanRoot;
    if (state.Files)
        fresh.Files =
            std::make_unique<FileTally>(state.Files->start(), state.Files->largest().keep());
    if (state.Files && state.DirMains) fresh.DirMains = std::make_shared<DirKinds>();
    result.gone = Gone(path, fresh.ScanRoot);
    if (!result.gone && !WalkAgain(state, path, threads, yield, inSubtree, fresh)) {
        result.stopped = true;
        return result;
    }
    std::vector<DirList::PathId> id;
    const std::vector<DirList::Slot> added = Readdressed(dirs, dir, fresh.Dirs, id);
    KeepLinks(state.Links, fresh.Links, inSubtree, id);
    if (fresh.DirMains) KeepMains(*state.DirMains, *fresh.DirMains, inSubtree, id);
    // The walk's root record is pushed last.
    result.delta = (added.empty() ? 0 : added.back().dirsize) - old[at].dirsize;
    const int64_t deltaOther = (added.empty() ? 0 : added.back().dirOther) - old[at].dirOther;
    Splice(dirs, dir, old, at, added, inSubtree, result.delta, deltaOther);
    state.TotalBytes += result.delta;
    state.TotalOtherBytes += deltaOther;
    if (state.Files) FollowTally(state, path == fresh.ScanRoot, path, std::move(fresh.Files));
    return result;
}

}  // namespace talvek
