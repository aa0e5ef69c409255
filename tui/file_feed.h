// Where the browser's files come from, asked for each directory it shows: read from the disk
// on a thread of their own for a walked tree (tui/disk_files.h), found among the kept files at
// once for an opened save (tui/kept_files.h).
#pragma once

#include "tui/file_lines.h"

#include <memory>
#include <optional>
#include <string>

namespace talvek {
class FileTally;
}

namespace talvek::tui {

class FileFeed {
  public:
    virtual ~FileFeed() = default;
    // Starts getting the files of `dir`, whose full path is `path`, sorted by `key` (SortFiles,
    // browser.h); what was asked before and not taken is dropped.
    virtual void Ask(Handle dir, const std::string& path, SortKey key, bool reversed) = 0;
    // The files asked for once they are there, each answer once.
    virtual std::optional<FileLines> Take() = 0;
    // An answer is being made.
    virtual bool Busy() const = 0;
    // Forgets what is being made (told to stop, not waited for).
    virtual void Drop() = 0;
};

// An opened save's kept files (`tally` nullptr: it kept none, which the note says).
std::unique_ptr<FileFeed> KeptFileFeed(const FileTally* tally);

}  // namespace talvek::tui
