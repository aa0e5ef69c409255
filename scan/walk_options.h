// How a walk measures: which size counts, hard links, file system boundaries, exclusions.
//
// With every field at its default the walk counts each entry's apparent size (lstat's st_size),
// every hard link, crosses into every file system but the virtual kernel ones, and excludes
// nothing: the records, rows and protocol lines are those of a plain scan.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvek {

struct WalkOptions {
    // Sizes are the bytes allocated on disk (st_blocks × 512) instead of the apparent size.
    bool diskUsage = false;
    // A non-directory with several hard links counts once, in the directory where the
    // sequential walk meets it first.
    bool linksOnce = false;
    // Directories on another file system than the root's get a zero record and are not entered.
    bool oneFileSystem = false;
    // Shell patterns: a name, or with a separator inside, a path relative to the root.
    std::vector<std::string> excludes;

    bool Any() const { return diskUsage || linksOnce || oneFileSystem || !excludes.empty(); }
};

// The protocol line that says which options are in force ("Sizes: on disk, hard links once,
// one file system, 2 exclusions"); empty when none is.
std::string SizesLine(const WalkOptions& options);

// What the readers must be asked for to walk with `options`.
platform::ReadOptions ReadOptionsFor(const WalkOptions& options);

// The bytes one entry adds to its directory: in the measure that counts, and in the other one
// (which every record keeps as well, so that a view may show either).
struct EntrySizes {
    int64_t counted;
    int64_t other;
};

inline EntrySizes SizesOf(const platform::DirCursor::Entry& e, bool diskUsage) {
    return diskUsage ? EntrySizes{e.disk, e.size} : EntrySizes{e.size, e.disk};
}

}  // namespace talvek
