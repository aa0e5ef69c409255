// A walked tree's files: each directory's own files read from the disk when the browser shows
// it (ListDirFiles, scan/dir_files.h), on a thread of their own, so that the keys go on while a
// large directory is read.
#pragma once

#include "scan/dir_files.h"
#include "scan/scan_state.h"
#include "tui/file_feed.h"

#include <memory>

namespace talvek::tui {

// The lines of a listing (their names point into it, which the lines keep) and the note of
// what it left out or why it failed.
FileLines LinesOf(Handle dir, DirFiles files);

// Asks are answered for the records of `state` (a directory's handle is its record's node,
// tree_index.h); the scope is taken on the asking thread, the listing is read on another.
std::unique_ptr<FileFeed> DiskFileFeed(const ScanState& state);

}  // namespace talvek::tui
