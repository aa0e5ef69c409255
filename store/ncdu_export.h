// The tree under a root written as an ncdu JSON export (what `ncdu -o` writes), for ncdu and
// gdu to open.
#pragma once

#include "platform/output.h"
#include "scan/walk_options.h"

#include <atomic>
#include <string>

namespace talvek::store {

// Walks `root` on its own (every file and directory) and writes the export to `out`. Returns
// an error text, empty on success (after a failed write, "write error", `out.Failure()` says
// why; Commit is the caller's); read failures of directories are part of the export. `stop`,
// when set, ends the walk early with an error (the export is left unfinished, which readers
// refuse). Of `options`, the exclusions and one file system shape the walk as they shape the
// scan's (excluded entries are written as ncdu marks them, other file systems too); the sizes
// are written in both measures and hard links with their inode anyway, so that a reader counts
// them as it is asked to.
std::string WriteNcduExport(const std::string& root, platform::Output& out,
                            const WalkOptions& options = {},
                            const std::atomic<bool>* stop = nullptr);

}  // namespace talvek::store
