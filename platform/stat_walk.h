// A walk over every entry of a tree with what the file system says about each, for writing the
// tree out in other programs' formats (the scan's walks keep only sizes).
//
// The rules are the walks': the root may be reached through a link, nothing below it is; a
// directory on a virtual kernel file system, or one already on the path from the root, is not
// entered; an entry gone before it was looked at is left out. Entries come in listing order,
// each directory's entries before any of its subdirectories' are read. POSIX only so far.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvek::platform {

struct StatEntry {
    std::string_view name;  // the root: its path as given, without a trailing separator
    bool isDir = false;     // a real directory, never a link to one
    bool regular = false;   // a regular file
    int64_t size = 0;       // apparent bytes
    int64_t diskSize = 0;   // allocated bytes
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 1;
};

class StatVisitor {
  public:
    virtual ~StatVisitor() = default;
    // A directory begins; its entries and subdirectories follow, then LeaveDir. `error` is the
    // first failure of opening or reading it (0: none); `skipped` means it was not entered on
    // purpose (a kernel file system; a directory already on the path gives ELOOP instead).
    virtual void EnterDir(const StatEntry& dir, int error, bool skipped) = 0;
    virtual void File(const StatEntry& file) = 0;
    virtual void LeaveDir() = 0;
};

// Walks `root` (ending with the separator or not). Returns 0, or the error of the root itself
// when it could not be looked at (nothing is visited then), or ECANCELED when `stop` was set
// before the walk was done (it ends before the next directory; the visits are unbalanced then).
int StatWalk(const std::string& root, StatVisitor& visitor,
             const std::atomic<bool>* stop = nullptr);

}  // namespace talvek::platform
