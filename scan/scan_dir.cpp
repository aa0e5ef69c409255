#include "scan/scan_dir.h"

#include "scan/exclusions.h"
#include "scan/hard_links.h"

#include <vector>

namespace talvek {

std::string WalkStatusText(std::string_view path, int dots) {
    size_t chars = 0, end = 0;
    for (; end < path.size(); ++end) {
        const bool continuation = (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80;
        if (!continuation && ++chars > 80) break;
    }
    std::string text(path.substr(0, end));
    text.append(static_cast<size_t>(dots), '.');
    return text;
}

void ShowWalkStatus(ScanState& state, std::string_view path) {
    state.Status.Set(WalkStatusText(path, static_cast<int>(state.DotGenerator() % 10)));
}

std::string ErrorLine(int code, const std::string& path) {
    return "Error: " + std::to_string(code) + " (" + platform::ErrorText(code) + ") " + path;
}

namespace {

// One directory being walked.
struct Frame {
    DirList::PathId pathId;
    size_t pathLength;  // length of the walk's path buffer for this directory
    int64_t entryTotal;
    int64_t entryOther;
    int64_t own = 0;
    int64_t ownOther = 0;
    size_t next = 0;   // index of the next entry to handle
    size_t count = 0;  // entries read
    int error = 0;     // failure to report after the entries
    bool entered = false;
};

}  // namespace

void ScanDir(ScanState& state, const std::string& rootPath, const std::function<void()>& yield) {
    const WalkOptions& options = state.Options;
    platform::DirCursor cursor(ReadOptionsFor(options));
    Exclusions exclusions(options.excludes);
    LinkLedger links;
    std::vector<Frame> frames;
    std::string path = rootPath;

    auto enter = [&](DirList::PathId id, bool root, size_t index) {
        ShowWalkStatus(state, path);
        Frame f{id, path.size(), state.TotalBytes, state.TotalOtherBytes};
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
            if (!exclusions.empty() &&
                exclusions.Excluded(std::string_view(path).substr(rootPath.size()), e.name))
                continue;
            if (e.isDir) {
                path.append(e.name).push_back(platform::kSeparator);
                const auto id =
                    state.Dirs.AddPath(f.pathId, std::string_view(path).substr(f.pathLength));
                enter(id, false, index);  // may reallocate `frames`: `f` is not used after this
            } else if (!options.linksOnce || !e.multiLink || links.FirstSight(cursor.Key(index))) {
                const EntrySizes sizes = SizesOf(e, options.diskUsage);
                state.TotalBytes += sizes.counted;
                state.TotalOtherBytes += sizes.other;
                f.own += sizes.counted;
                f.ownOther += sizes.other;
            }
            continue;
        }
        // An enumeration that failed part-way reports after the entries it did return, unless a
        // stop ended the loop before them.
        if (f.error != 0 && f.next == f.count) state.Log.Add(ErrorLine(f.error, path));
        state.Dirs.PushDir(f.pathId, f.own, state.TotalBytes - f.entryTotal, f.ownOther,
                           state.TotalOtherBytes - f.entryOther);
        if (f.entered) cursor.Leave();
        frames.pop_back();
        if (!frames.empty()) path.resize(frames.back().pathLength);
    }
}

}  // namespace talvek
