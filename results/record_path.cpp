/*
 * Matches path text against a record's chain of segments; the lookup returns the first slot that
 * fits.
 */
#include "results/record_path.h"

namespace talvek {

bool PathIs(const DirList& dirs, DirList::PathId id, std::string_view path) {
    for (; id != DirList::kNoPath; id = dirs.Parent(id)) {
        const std::string_view segment = dirs.Segment(id);
        if (!path.ends_with(segment)) return false;
        path.remove_suffix(segment.size());
    }
    // Text left over past the topmost segment means `path` merely ends like this record.
    return path.empty();
}

DirList::PathId RecordPathId(const DirList& dirs, std::string_view path) {
    for (const DirList::Slot& slot : dirs.slots())
        if (PathIs(dirs, slot.path, path)) return slot.path;
    return DirList::kNoPath;
}

}  // namespace talvek
