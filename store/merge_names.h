// Directories of one name in one parent, as an opened file may hold them, made one.
//
// No file system lists a name twice in a directory, but an export can: gdu writes every byte of
// a name that is not UTF-8 as U+FFFD, so "a\xff" and "a\xfe" both become "a\uFFFD". Two records
// of one path would be two rows for one directory and would match each other in `--diff`.
// Merging adds their sizes (held at INT64_MAX, never wrapped) and merges their subdirectories of
// one name in turn, so every tree size stays its root size plus its subdirectories' tree sizes.
//
// Threads: as DirList.
#pragma once

#include "scan/dirlist.h"

#include <cstddef>
#include <vector>

namespace talvek::store {

// Merges every path whose parent has an earlier child of the same segment into that one, and
// returns how many paths went; `dirs` is rebuilt only when some did. Records keep the walk's
// order (children before their parent, siblings in listing order). With `into`, and when some
// went, (*into)[id] is the merged list's path id of each path id `id` of the list before.
size_t MergeRepeatedNames(DirList& dirs, std::vector<DirList::PathId>* into = nullptr);

}  // namespace talvek::store
