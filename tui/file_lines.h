// The files lying directly in one directory, as lines of the browser.
//
// A live scan reads them from the disk when the directory is shown (tui/disk_files.h); an
// opened save has only the scan's largest files it kept (tui/kept_files.h). Either way the
// lines' names point into bytes that `names` keeps alive, so that the lines can be moved into
// the browser without copying a name.
#pragma once

#include "tui/source.h"

#include <memory>
#include <string>
#include <vector>

namespace talvek::tui {

struct FileLines {
    Handle dir;                  // the directory they lie in
    std::vector<Entry> entries;  // each IsFile(), `file` its place here
    std::shared_ptr<const void> names;
    // A line shown under the listing: that a save keeps only some files, or why they could not
    // be read; empty for none.
    std::string note;
    // The entries are in the browser's order for this key (SortFiles, browser.h).
    bool sorted = false;
    SortKey sortedBy = SortKey::Tree;
    bool sortedReversed = false;
};

// A file's line: its sizes as both its tree and root size, in the counted and the other measure.
Entry FileEntry(std::string_view name, int64_t size, int64_t other, int64_t mtime, uint32_t at);

}  // namespace talvek::tui
