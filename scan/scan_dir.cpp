#include "scan/scan_dir.h"

#include "scan/entered_set.h"
#include "scan/exclusions.h"
#include "scan/hard_links.h"
#include "scan/walk.h"

#include <new>
#include <utility>
#include <vector>

namespace talvek {

namespace {

// One directory being walked.
struct Frame {
    DirList::PathId pathId;
    size_t pathLength;  // length of the walk's path buffer for this directory
    int64_t entryTotal;
    int64_t entryOther;
    platform::DirCursor::Identity id{0, 0};
    int64_t own = 0;
    int64_t ownOther = 0;
    size_t next = 0;   // index of the next entry to handle
    size_t count = 0;  // entries read
    int error = 0;     // failure to report after the entries
    bool entered = false;
    bool read = false;  // its entries were read: a later arrival under another name is a repeat
};

}  // namespace

WalkEnd NoRoomToWalk(ScanState& state, const std::string& root) {
    state.StopRequested = true;
    WalkEnd end{true, {}};
    try {
        state.Dirs.PushDir(state.Dirs.AddPath(DirList::kNoPath, root), 0, 0);
        end.path = root;
    } catch (const std::bad_alloc&) {
    }
    return end;
}

namespace {

WalkEnd WalkTree(ScanState& state, const std::string& rootPath,
                 const std::function<void()>& yield) {
    const WalkOptions& options = state.Options;
    const WalkScope scope = BeginWalk(state, rootPath);
    platform::DirCursor cursor(scope.read);
    Exclusions exclusions(options.excludes);
    LinkLedger& links = state.Links;
    EnteredSet entered;
    std::vector<Frame> frames;
    std::string path = rootPath;
    WalkEnd end;

    // The record a directory gets when its frame is left is room made before it is entered, so
    // that a walk that ran out of memory can still close every frame it opened.
    auto enter = [&](DirList::PathId id, bool root, size_t index) {
        state.Dirs.Reserve(frames.size() + 1, 0);
        frames.push_back({id, path.size(), state.TotalBytes, state.TotalOtherBytes});
        Frame& f = frames.back();
        if (!root) f.id = cursor.IdentityOf(index);
        WalkProgress::Add(state.Progress.dirs, 1);
        ShowWalkStatus(state, path);
        if (state.StopRequested.load(std::memory_order_relaxed)) return;
        try {
            const auto r = root ? cursor.EnterRoot(path) : cursor.EnterChild(index);
            f.error = r.error;
            f.read = r.status == platform::DirCursor::Status::Read;
            if (f.read) f.count = cursor.Entries().size();
        } catch (const std::bad_alloc&) {
            f.entered = cursor.Depth() == frames.size();
            throw;
        }
        f.entered = true;
    };

    // One step: an entry of the innermost directory, or leaving it.
    auto step = [&] {
        Frame& f = frames.back();
        if (f.next < f.count && !state.StopRequested.load(std::memory_order_relaxed)) {
            yield();
            const size_t index = f.next++;
            const auto& e = cursor.Entries()[index];
            if (!exclusions.empty() &&
                exclusions.Excluded(std::string_view(path).substr(scope.relativeFrom), e.name))
                return;
            if (!e.isDir) {
                if (options.linksOnce && e.multiLink &&
                    !links.FirstSight(cursor.IdentityOf(index), f.pathId))
                    return;  // counted where the walk met it first
                const EntrySizes sizes = SizesOf(e, options.diskUsage);
                state.TotalBytes += sizes.counted;
                state.TotalOtherBytes += sizes.other;
                f.own += sizes.counted;
                f.ownOther += sizes.other;
                WalkProgress::Add(state.Progress.files, 1);
                state.Progress.bytes.store(state.TotalBytes, std::memory_order_relaxed);
                if (state.Files)
                    state.Files->Add(e.name, sizes.counted, sizes.other, e.mtime,
                                     [&](std::string& out) { out.append(path).append(e.name); });
                return;
            }
            path.append(e.name).push_back(platform::kSeparator);
            const auto id =
                state.Dirs.AddPath(f.pathId, std::string_view(path).substr(f.pathLength));
            const auto child = cursor.IdentityOf(index);
            if (entered.Contains(child.device, child.inode)) {
                // Entered before under another name: it counts there only.
                state.Dirs.Reserve(frames.size() + 1, 0);  // and still room for the open frames
                state.Dirs.PushDir(id, 0, 0);
                path.resize(f.pathLength);
                return;
            }
            enter(id, false, index);  // may reallocate `frames`: `f` is not used after this
            return;
        }
        // Nothing in this step may be done twice: it is run again after a failure part-way.
        if (f.read && !end.outOfMemory) entered.Insert(f.id.device, f.id.inode);
        f.read = false;
        // An enumeration that failed part-way reports after the entries it did return, unless a
        // stop ended the loop before them.
        if (const int error = std::exchange(f.error, 0); error != 0 && f.next == f.count)
            state.Log.Add(ErrorLine(error, path));
        state.Dirs.PushDir(f.pathId, f.own, state.TotalBytes - f.entryTotal, f.ownOther,
                           state.TotalOtherBytes - f.entryOther);
        if (f.entered) cursor.Leave();
        frames.pop_back();
        if (!frames.empty()) path.resize(frames.back().pathLength);
    };

    auto outOfMemory = [&] {
        state.StopRequested = true;
        if (!end.outOfMemory) {
            end.outOfMemory = true;
            try {
                end.path = path;
            } catch (const std::bad_alloc&) {
                end.path.clear();
            }
        }
        if (!frames.empty()) path.resize(frames.back().pathLength);
    };

    try {
        enter(state.Dirs.AddPath(DirList::kNoPath, rootPath), true, 0);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
    while (!frames.empty()) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            outOfMemory();
        }
    }
    return end;
}

}  // namespace

WalkEnd ScanDir(ScanState& state, const std::string& rootPath, const std::function<void()>& yield) {
    try {
        return WalkTree(state, rootPath, yield);
    } catch (const std::bad_alloc&) {
        return NoRoomToWalk(state, rootPath);  // not even the cursor: nothing was entered
    }
}

}  // namespace talvek
