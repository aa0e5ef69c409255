// Reading one directory completely, shared by DirCursor and DirReader on Windows.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <string>
#include <vector>

namespace talvek::platform::windows {

class EntryReader {
  public:
    // Lists the directory at `path` (extended-length, ending with '\') with
    // FindFirstFileExW/FindNextFileW and closes the search again. Names go to `names` as UTF-8,
    // back to back, and `entries` point into it (so `names` must not change while they are
    // used). "." and ".." are left out; a link to a directory is listed as a non-directory.
    // `stop`, when given and set, ends the listing between two entries (Stopped() tells).
    // With `details`, each non-directory is opened for its standard information (allocated
    // size, link count) and its identity, which go to the entry and to `keys` (parallel to
    // `entries`); without, the allocated size is taken to be the apparent one.
    DirCursor::Result ReadAll(const std::wstring& path, std::string& names,
                              std::vector<DirCursor::Entry>& entries,
                              std::vector<DirCursor::Identity>& keys, bool details,
                              const std::atomic<bool>* stop = nullptr);
    bool Stopped() const { return stopped_; }
    size_t MemoryBytes() const { return listed_.capacity() * sizeof(Listed); }

  private:
    struct Listed {
        size_t offset;
        size_t length;
        bool isDir;
        bool multiLink;
        int64_t size;
        int64_t disk;
        DirCursor::Identity key;
        int64_t mtime;
    };
    std::vector<Listed> listed_;
    bool stopped_ = false;
};

// Allocated size, whether it has more than one link, and identity of the file at `path`; false
// when it cannot be opened to be asked.
bool FileDetails(const std::wstring& path, int64_t& disk, bool& multiLink,
                 DirCursor::Identity& key);

// A name-surrogate reparse point: a symbolic link, a junction or a mounted volume, which the walk
// does not enter. Other reparse points (cloud placeholders, deduplicated files) hold data.
bool IsLink(unsigned long attributes, unsigned long reparseTag);

// The directory path `parent` + `name` + '\', for the API.
std::wstring ChildPath(const std::wstring& parent, std::string_view name);

// The extended-length path of a scan root given as the user typed it, ending with '\'.
std::wstring RootPath(const std::string& root);

}  // namespace talvek::platform::windows
