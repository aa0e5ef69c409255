/*
 * Recounts one directory's files by walking it again in a throwaway ScanState. SubtreeScopeOf
 * first copies what the walk needs out of the finished scan. TallySubtree then works from that
 * copy alone, relays counts and the stop request through the walk's callback, and moves the tally
 * out at the end.
 */
#include "scan/subtree_tally.h"

#include "scan/walk.h"

#include <chrono>
#include <memory>

namespace talvek {

namespace {

// The path ids of the subtree of `dir` (a parent's id is below its children's).
std::vector<bool> SubtreeMask(const DirList& dirs, DirList::PathId dir) {
    std::vector<bool> in(dirs.PathCount(), false);
    if (dir >= in.size()) return in;
    in[dir] = true;
    // One forward pass is enough because a parent's id is lower: with dir 2, 3 under 2 and 5 under
    // 3, entry 3 is already set when 5 is tested.
    for (size_t id = dir + 1; id < in.size(); ++id) {
        const DirList::PathId p = dirs.Parent(static_cast<DirList::PathId>(id));
        if (p != DirList::kNoPath && in[p]) in[id] = true;
    }
    return in;
}

int64_t StartOf(const ScanState& state) {
    if (state.Files) return state.Files->start();
    if (!state.StartTime) return 0;
    return std::chrono::floor<std::chrono::seconds>(*state.StartTime).time_since_epoch().count();
}

void Copy(const WalkProgress& from, WalkProgress& to) {
    to.dirs.store(from.dirs.load(std::memory_order_relaxed), std::memory_order_relaxed);
    to.files.store(from.files.load(std::memory_order_relaxed), std::memory_order_relaxed);
    to.bytes.store(from.bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace

SubtreeScope SubtreeScopeOf(const ScanState& state, DirList::PathId dir) {
    SubtreeScope scope;
    scope.dir.options = state.Options;
    if (dir < state.Dirs.PathCount()) state.Dirs.AppendPath(dir, scope.dir.path);
    // Without a scan root the directory stands as its own, so BeginWalk treats the walk as a whole
    // scan.
    scope.dir.scanRoot = state.ScanRoot.empty() ? scope.dir.path : state.ScanRoot;
    if (state.Options.linksOnce) {
        const std::vector<bool> in = SubtreeMask(state.Dirs, dir);
        scope.dir.links = state.Links;
        // Links recorded inside the subtree are dropped from the copy, or the new walk would take
        // them as already counted.
        scope.dir.links.Forget(
            [&in](DirList::PathId where) { return where < in.size() && in[where]; });
    }
    scope.start = StartOf(state);
    if (state.Files) scope.keep = state.Files->largest().keep();
    return scope;
}

SubtreeTally TallySubtree(const SubtreeScope& scope, unsigned threads, WalkProgress& progress,
                          const std::atomic<bool>& stop) {
    ScanState walk;
    walk.ScanRoot = scope.dir.scanRoot;
    walk.Options = scope.dir.options;
    walk.Links = scope.dir.links;
    walk.Files = std::make_unique<FileTally>(scope.start, scope.keep);
    walk.StopRequested = stop.load();
    progress.Reset();
    Walk(walk, scope.dir.path, threads, [&] {
        Copy(walk.Progress, progress);
        if (stop.load(std::memory_order_relaxed)) walk.StopRequested = true;
    });
    // Picks up what was counted after the last callback.
    Copy(walk.Progress, progress);
    SubtreeTally result{std::move(*walk.Files), walk.StopRequested.load(), walk.Log.Lines()};
    return result;
}

}  // namespace talvek
