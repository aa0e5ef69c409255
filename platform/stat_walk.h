// A walk over every entry of a tree with what the file system says about each, for writing the
// tree out in other programs' formats (the scan's walks keep only sizes).
//
// The rules are the walks': the root may be reached through a link, nothing below it is; a
// directory on a virtual kernel file system, or one already on the path from the root, is not
// entered, nor with StatWalkOptions::oneFileSystem one on another device than the root's; an
// excluded entry is neither looked at nor entered; an entry gone before it was looked at is
// left out. Entries come in listing order, each directory's entries before any of its
// subdirectories' are read. Neither the depth nor the descriptor limit bounds the walk: it goes
// on a DirCursor, which lists and keeps descriptors as the scan's walk does. POSIX only so far.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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

// Why a directory was not entered on purpose (a directory already on the path gives ELOOP
// instead).
enum class NotEntered { kNo, kKernelFileSystem, kOtherFileSystem };

class StatVisitor {
  public:
    virtual ~StatVisitor() = default;
    // A directory begins; its entries and subdirectories follow, then LeaveDir. `error` is the
    // first failure of opening or reading it (0: none).
    virtual void EnterDir(const StatEntry& dir, int error, NotEntered skipped) = 0;
    virtual void File(const StatEntry& file) = 0;
    // An entry of the current directory that StatWalkOptions::excluded left out.
    virtual void Excluded(std::string_view name) = 0;
    virtual void LeaveDir() = 0;
};

struct StatWalkOptions {
    // Directories on another device than the root's are not entered.
    bool oneFileSystem = false;
    // Entries to leave out: `dir` is the path of the entry's directory below the root, each
    // name followed by the separator (empty for the root's entries). Never asked for the root.
    std::function<bool(std::string_view dir, std::string_view name)> excluded;
};

// Walks `root` (ending with the separator or not). Returns 0, or the error of the root itself
// when it could not be looked at (nothing is visited then), or ECANCELED when `stop` was set
// before the walk was done (it ends before the next directory; the visits are unbalanced then).
int StatWalk(const std::string& root, StatVisitor& visitor, const StatWalkOptions& options = {},
             const std::atomic<bool>* stop = nullptr);

}  // namespace talvek::platform
