#include "scan/scan_dir.h"

#include "scan/exclusions.h"
#include "scan/record_builder.h"
#include "scan/walk.h"

#include <optional>
#include <utility>
#include <vector>

namespace talvek {

WalkEnd NoRoomToWalk(ScanState& state, const std::string& root) {
    state.StopRequested = true;
    WalkEnd end{true, {}};
    RanOutOfMemory([&] {
        state.Dirs.PushDir(state.Dirs.AddPath(DirList::kNoPath, root), 0, 0);
        end.path = root;
    });
    return end;
}

namespace {

// The walk on the calling thread: the cursor goes down and up the tree, and each step (an entry
// of the innermost directory, or leaving it) is fed to the record builder as it happens.
class SequentialWalk {
  public:
    SequentialWalk(ScanState& state, const std::string& rootPath,
                   const std::function<void()>& yield)
        : state_(state),
          yield_(yield),
          scope_(BeginWalk(state, rootPath)),
          cursor_(scope_.read),
          exclusions_(state.Options.excludes),
          step_(state.Options, state.Files.get()),
          builder_(state),
          path_(rootPath) {}

    WalkEnd Run() {
        const bool out = RanOutOfMemory([&] {
            frames_.reserve(64);
            files_.kinds = builder_.Kinds();
            builder_.EnterRoot(path_);
            Enter(true, 0);
        });
        if (out) OutOfMemory();
        while (!frames_.empty())
            if (RanOutOfMemory([&] { Step(); })) OutOfMemory();
        return std::move(end_);
    }

  private:
    // One directory the cursor is in (the builder keeps its record's part).
    struct Frame {
        size_t pathLength;  // of path_ for this directory
        size_t next = 0;    // index of the next entry to handle
        size_t count = 0;   // entries read
        int error = 0;      // failure to report after the entries
        bool read = false;
    };

    bool Stopped() const { return state_.StopRequested.load(std::memory_order_relaxed); }

    // The builder has entered the directory path_ names: the cursor follows.
    void Enter(bool root, size_t index) {
        frames_.push_back({path_.size()});  // room was made
        Frame& f = frames_.back();
        WalkProgress::Add(state_.Progress.dirs, 1);
        ShowWalkStatus(state_, path_);
        if (Stopped()) return;
        const auto r = root ? cursor_.EnterRoot(path_) : cursor_.EnterChild(index);
        f.error = r.error;
        f.read = r.status == platform::DirCursor::Status::Read;
        if (f.read) f.count = cursor_.Entries().size();
    }

    // Whether the cursor is in the innermost frame's directory: not when a stop came first, or
    // when the memory ran out before the cursor went in.
    bool CursorIn() const { return cursor_.Depth() == frames_.size(); }

    // An entry of the innermost directory, or leaving it.
    void Step() {
        Frame& f = frames_.back();
        if (f.next >= f.count || Stopped()) return Leave();
        yield_();
        Entry(f.next++);
    }

    void Entry(size_t index) {
        const size_t pathLength = frames_.back().pathLength;
        const auto& e = cursor_.Entries()[index];
        if (!exclusions_.empty() &&
            exclusions_.Excluded(std::string_view(path_).substr(scope_.relativeFrom), e.name))
            return;
        if (!e.isDir) return File(index);
        path_.append(e.name).push_back(platform::kSeparator);
        if (frames_.size() == frames_.capacity()) frames_.reserve(2 * frames_.size());
        if (builder_.Enter(e.name, cursor_.IdentityOf(index))) return Enter(false, index);
        path_.resize(pathLength);  // entered before under another name: not walked
    }

    void File(size_t index) {
        files_.own = files_.ownOther = 0;
        files_.linked.clear();
        step_.File(
            cursor_.Entries()[index], [&] { return cursor_.IdentityOf(index); }, 0, files_,
            DirOf(state_.Dirs, builder_.InnermostPath()),
            [&](std::string& out) { out.append(path_); });
        builder_.Files(files_.own, files_.ownOther);
        bool counted = files_.linked.empty();
        for (const LinkedFile& l : files_.linked) counted = builder_.Linked(l) || counted;
        if (!counted) return;
        WalkProgress::Add(state_.Progress.files, 1);
        state_.Progress.bytes.store(state_.TotalBytes, std::memory_order_relaxed);
    }

    // Run again after a failure part-way: the builder does nothing twice.
    void Leave() {
        const Frame& f = frames_.back();
        builder_.Leave({f.read, f.error, f.next == f.count});
        if (CursorIn()) cursor_.Leave();
        frames_.pop_back();
        if (!frames_.empty()) path_.resize(frames_.back().pathLength);
    }

    // The one place this walk decides the cut: it ends as a stop would.
    void OutOfMemory() {
        state_.StopRequested = true;
        builder_.OutOfMemory();
        if (!end_.outOfMemory) {
            end_.outOfMemory = true;
            if (RanOutOfMemory([&] { end_.path = path_; })) end_.path.clear();
        }
        if (!frames_.empty()) path_.resize(frames_.back().pathLength);
    }

    ScanState& state_;
    const std::function<void()>& yield_;
    const WalkScope scope_;
    platform::DirCursor cursor_;
    Exclusions exclusions_;
    FileStep step_;
    FileStep::Files files_;  // one file's, handed on at once
    RecordBuilder builder_;
    std::vector<Frame> frames_;
    std::string path_;
    WalkEnd end_;
};

}  // namespace

WalkEnd ScanDir(ScanState& state, const std::string& rootPath, const std::function<void()>& yield) {
    std::optional<SequentialWalk> walk;
    if (RanOutOfMemory([&] { walk.emplace(state, rootPath, yield); }))
        return NoRoomToWalk(state, rootPath);  // not even the cursor: nothing was entered
    return walk->Run();
}

}  // namespace talvek
