// The directories a tally of files meets, and the paths of the last of them: so that a file that
// may enter the largest files is compared and kept without its directory's path being made again
// from the top for every file.
//
// A walker names the directory of each file it gives (TallyDir): an id unique to that directory
// for the tally's life, its parent's id, and what its path adds to the parent's. TallyDirPaths
// keeps the path of the last directory asked for and those of its ancestors asked for before it
// (a stack, as a depth-first walk or a worker going down its part of the tree leaves them): a
// directory whose parent is on the stack costs its own segment, any other one its whole path,
// made by the walker. The stack is cut at kMostTallyDirs entries, so it holds one path and a few
// KiB whatever the depth.
//
// Each entry also remembers the size at which every file below it sorts after the smallest kept
// file (`after`, see FileTally::Add): a subdirectory inherits it.
//
// Threads: one instance per thread.
#pragma once

#include "scan/dirlist.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

struct TallyDir {
    uint64_t id = 0;      // 0: not known; its path is made anew for each file
    uint64_t parent = 0;  // 0: none known (the walk's top)
    std::string_view segment;
    char separator = 0;  // appended after `segment`, unless 0
};

// A directory of a DirList (whose segments carry their separator).
inline TallyDir DirOf(const DirList& dirs, DirList::PathId id) {
    const DirList::PathId parent = dirs.Parent(id);
    return {uint64_t{id} + 1, parent == DirList::kNoPath ? 0 : uint64_t{parent} + 1,
            dirs.Segment(id)};
}

inline constexpr size_t kMostTallyDirs = 1024;

class TallyDirPaths {
  public:
    static constexpr int64_t kNoSize = INT64_MIN;
    struct Entry {
        uint64_t id;
        size_t length;  // of the path
        int64_t after;  // files of this size below it sort after the smallest kept (or kNoSize)
    };

    TallyDirPaths() = default;
    // A copy starts empty: ids name one walk's directories.
    TallyDirPaths(const TallyDirPaths&) {}
    TallyDirPaths& operator=(const TallyDirPaths&) {
        entries_.clear();
        path_.clear();
        return *this;
    }

    // The entry of `dir`, whose path path() then gives; `wholePath(out)` appends the directory's
    // path (ending with its separator) when it cannot be made from the parent's.
    template <class WholePath>
    Entry& Find(const TallyDir& dir, WholePath&& wholePath) {
        if (dir.id != 0 && !entries_.empty() && entries_.back().id == dir.id)
            return entries_.back();
        size_t at = entries_.size();
        if (dir.id != 0 && dir.parent != 0)
            while (at > 0 && entries_[at - 1].id != dir.parent) --at;
        else
            at = 0;
        if (at == 0) {
            entries_.clear();
            path_.clear();
            wholePath(path_);
            entries_.push_back({dir.id, path_.size(), kNoSize});
            return entries_.back();
        }
        entries_.resize(at);  // the parent's last: those above it are done
        if (entries_.size() == kMostTallyDirs) Forget();
        path_.resize(entries_.back().length);
        path_.append(dir.segment);
        if (dir.separator != 0) path_.push_back(dir.separator);
        entries_.push_back({dir.id, path_.size(), entries_.back().after});
        return entries_.back();
    }
    // The path of the entry Find gave last.
    std::string_view path() const { return path_; }
    size_t MemoryBytes() const { return path_.capacity() + entries_.capacity() * sizeof(Entry); }

  private:
    // Drops the older half: the deeper entries keep their paths, their ancestors are made anew
    // when asked for again.
    void Forget() { entries_.erase(entries_.begin(), entries_.begin() + kMostTallyDirs / 2); }

    std::vector<Entry> entries_;  // from an ancestor down to the last directory asked for
    std::string path_;            // the last directory's path
};

}  // namespace talvek
