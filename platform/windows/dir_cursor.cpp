// DirCursor on Windows. Each level is listed completely when it is entered (dir_read.h), so no
// search handle stays open while the caller descends, and each level keeps its own full path in
// the extended-length form (long_path.h), made from its parent's path and the name the parent
// listed: depth is bounded only by the 32767 units such a path may hold.

#include "platform/platform.h"
#include "platform/windows/dir_read.h"

#include <deque>
#include <vector>

namespace talvek::platform {

namespace {

struct Level {
    std::wstring path;  // extended-length, ending with '\'
    std::string names;  // the entries' names, back to back
    std::vector<DirCursor::Entry> entries;
    std::vector<DirCursor::Identity> keys;  // per entry; (0, 0) without details
};

}  // namespace

struct DirCursor::Impl {
    // [0, depth) in use; deeper ones kept for their buffers. A deque, because entries point into
    // their level's names, which must not move when a level is added.
    std::deque<Level> levels;
    size_t depth = 0;
    windows::EntryReader reader;
    ReadOptions options;

    Result Enter(std::wstring path) {
        if (levels.size() == depth) levels.emplace_back();
        Level& l = levels[depth++];
        l.path = std::move(path);
        l.names.clear();
        l.entries.clear();
        l.keys.clear();
        return reader.ReadAll(l.path, l.names, l.entries, l.keys, options.fileDetails);
    }
};

// Another file system is a mounted volume, a reparse point the walk never enters, so
// ReadOptions::oneFileSystem holds without a check.
DirCursor::DirCursor(const ReadOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
}

DirCursor::~DirCursor() = default;

DirCursor::Result DirCursor::EnterRoot(const std::string& path) {
    return impl_->Enter(windows::RootPath(path));
}

DirCursor::Result DirCursor::EnterChild(size_t index) {
    Impl& m = *impl_;
    const Level& parent = m.levels[m.depth - 1];
    return m.Enter(windows::ChildPath(parent.path, parent.entries[index].name));
}

void DirCursor::Leave() { --impl_->depth; }

std::span<const DirCursor::Entry> DirCursor::Entries() const {
    const Impl& m = *impl_;
    return m.levels[m.depth - 1].entries;
}

size_t DirCursor::Depth() const { return impl_->depth; }

DirCursor::Identity DirCursor::IdentityOf(size_t index) const {
    const Impl& m = *impl_;
    return m.levels[m.depth - 1].keys[index];
}

DirCursor::Details DirCursor::DetailsOf(size_t) const { return {}; }  // no entryDetails here yet

}  // namespace talvek::platform
