// One directory's own files, read again from the disk the way the scan counted them.
//
// ListDirFiles reads the directory a DirScope names and gives every file directly in it (every
// entry that is not a directory: links, devices and pipes count as the walk counts them) with
// its name, its size in the counted and the other measure, its modification time and its kind
// (KindOf), largest first in the order of the largest files (file_tally.h: larger first, equal
// sizes by name, byte order). It reads with the scan's own rules, so that the files' sizes add
// up to the directory's root size in the scan's record when nothing changed since:
//   - the directory is opened below the scan root following no link on the way (as a rescan's
//     walk and Clear open it): a directory replaced by a link, or below one, is refused
//     (an error, nothing listed), never read through the link;
//   - a directory on another file system than the scan root's, with -x, is not read (skipped);
//   - the scan's exclusions leave out what the walk left out (paths relative to the scan root);
//   - the sizes are in the scan's measure (--disk-usage: allocated bytes) and the other one;
//   - with hard links counted once, a file the scan counted in another directory is left out
//     (`elsewhere` counts them, with a second name of a file listed here); one the scan never
//     met (new since) is listed, as the walk would count it on first sight.
//
// Memory: one vector of fixed-size entries and one string holding all the names; no path per
// file. Cost: one listing of the directory (the platform's reader, no extra look at a file) and
// one sort. The look at each entry is nearly all of it: ListDirFilesShared has a large
// directory's entries looked at by several threads (look_helpers.h), for the same files.
//
// Stop: `stop` is checked between entries; a stop gives the files met so far, sorted, and
// `stopped`. Errors are values: `error` is the system's code (0: none) and `errorLine` the line
// the protocol writes for it ("Error: CODE (TEXT) PATH"). A listing that failed part-way keeps
// the files read before the failure.
//
// Threads: DirScopeOf reads the scan state and runs where the state is not being written (the
// front end's thread between walks). The scope is a value of its own: ListDirFiles may then run
// on any thread, while the scan state changes, any number at once.
#pragma once

#include "scan/file_tally.h"
#include "scan/hard_links.h"
#include "scan/scan_state.h"
#include "scan/walk_options.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

// A directory of a finished scan, as a walk below the scan root sees it.
struct DirScope {
    std::string scanRoot;  // ending with the separator
    std::string path;      // the directory's full path, ending with the separator
    WalkOptions options;   // the scan's
    // With options.linksOnce: the files of several links the scan counted outside the directory
    // (for ListDirFiles) or outside its subtree (for TallySubtree, subtree_tally.h).
    LinkLedger links;
};

// The scope of the record `dir` (a path id of state.Dirs) for ListDirFiles. A scan without a
// root (none run yet) takes the directory itself as the root.
DirScope DirScopeOf(const ScanState& state, DirList::PathId dir);

struct DirFile {
    int64_t size = 0;   // counted measure
    int64_t other = 0;  // the other measure
    int64_t mtime = 0;  // seconds since 1970 UTC
    uint32_t nameAt = 0;
    uint32_t nameSize = 0;
    std::array<char, kMostKindBytes> kindBytes{};
    uint8_t kindSize = 0;
};

struct DirFiles {
    std::vector<DirFile> files;  // largest first
    std::string names;           // the files' names, one after another
    bool stopped = false;
    bool skipped = false;   // on another file system than the scan root's, with -x: not read
    size_t excluded = 0;    // files the exclusions left out
    size_t elsewhere = 0;   // with hard links once: files counted elsewhere
    int error = 0;          // the first failure of the open or the read, 0 for none
    std::string errorLine;  // the protocol's line for it, empty for none

    std::string_view Name(const DirFile& f) const { return {names.data() + f.nameAt, f.nameSize}; }
    static std::string_view Kind(const DirFile& f) { return {f.kindBytes.data(), f.kindSize}; }
    FileCount Total() const;
    size_t MemoryBytes() const;
};

DirFiles ListDirFiles(const DirScope& scope, const std::atomic<bool>& stop);
// The same, the look at the files shared by `threads` threads (1: ListDirFiles).
DirFiles ListDirFilesShared(const DirScope& scope, const std::atomic<bool>& stop, unsigned threads);

// Whether a comes before b in the list's order (larger first, equal sizes by name).
bool BeforeInList(const DirFiles& list, const DirFile& a, const DirFile& b);

}  // namespace talvek
