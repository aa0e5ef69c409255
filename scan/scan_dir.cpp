#include "scan/scan_dir.h"

#include "scan/walk.h"

#include <vector>

namespace talvek {

namespace {

// One directory being walked.
struct Frame {
    DirList::PathId pathId;
    size_t pathLength;  // length of the walk's path buffer for this directory
    int64_t entryTotal;
    int64_t own = 0;
    size_t next = 0;   // index of the next entry to handle
    size_t count = 0;  // entries read
    int error = 0;     // failure to report after the entries
    bool entered = false;
};

}  // namespace

void ScanDir(ScanState& state, const std::string& rootPath, const std::function<void()>& yield) {
    platform::DirCursor cursor;
    std::vector<Frame> frames;
    std::string path = rootPath;

    auto enter = [&](DirList::PathId id, bool root, size_t index) {
        ShowWalkStatus(state, path);
        Frame f{id, path.size(), state.TotalBytes};
        if (!state.StopRequested.load(std::memory_order_relaxed)) {
            const auto r = root ? cursor.EnterRoot(path) : cursor.EnterChild(index);
            f.entered = true;
            f.error = r.error;
            if (r.status == platform::DirCursor::Status::Read) f.count = cursor.Entries().size();
        }
        frames.push_back(f);
    };

    enter(state.Dirs.AddPath(DirList::kNoPath, rootPath), true, 0);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next < f.count && !state.StopRequested.load(std::memory_order_relaxed)) {
            yield();
            const size_t index = f.next++;
            const auto& e = cursor.Entries()[index];
            if (e.isDir) {
                path.append(e.name).push_back(platform::kSeparator);
                const auto id =
                    state.Dirs.AddPath(f.pathId, std::string_view(path).substr(f.pathLength));
                enter(id, false, index);  // may reallocate `frames`: `f` is not used after this
            } else {
                state.TotalBytes += e.size;
                f.own += e.size;
            }
            continue;
        }
        // An enumeration that failed part-way reports after the entries it did return, unless a
        // stop ended the loop before them.
        if (f.error != 0 && f.next == f.count) state.Log.Add(ErrorLine(f.error, path));
        state.Dirs.PushDir(f.pathId, f.own, state.TotalBytes - f.entryTotal);
        if (f.entered) cursor.Leave();
        frames.pop_back();
        if (!frames.empty()) path.resize(frames.back().pathLength);
    }
}

}  // namespace talvek
