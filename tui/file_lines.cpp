/*
 * Turns one file into an entry with an empty handle, whose name still points at the caller's
 * bytes.
 */
#include "tui/file_lines.h"

namespace talvek::tui {

Entry FileEntry(std::string_view name, int64_t size, int64_t other, int64_t mtime, uint32_t at) {
    Entry e;
    e.handle = {};
    e.name = name;
    e.tree = e.root = size;
    e.treeOther = e.rootOther = other;
    e.file = at;
    e.mtime = mtime;
    return e;
}

}  // namespace talvek::tui
