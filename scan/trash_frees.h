// What moving an item to the trash frees: nothing while it stays there (a trash is on the item's
// own file system), and, once the trash is emptied, the bytes on disk of its files that nothing
// outside it still holds.
//
// A file counts when all of its hard links lie in the item (the links met on a walk of the item
// against each file's link count): one link of a file that has others outside frees nothing of
// it. Extents the file system marks as shared with another file (reflinked copies) free nothing
// either; the file system does not say whether the other owner lies inside, so a shared extent
// counts as held from outside. Directories' own blocks are not counted, as in the scan's sizes.
// The walk stays on the item's file system (what is mounted inside is not freed there), enters
// no link, and holds one entry per multi-linked file only. Exact for the tree at the walk's time;
// directories it could not read are counted in `unreadable` (the figure is then a floor).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace talvek {

struct TrashFrees {
    int64_t onceEmptied = 0;    // bytes on disk freed when the trash is emptied
    int64_t now = 0;            // freed by the move itself: nothing
    int64_t linkedOutside = 0;  // bytes on disk of files with a hard link outside the item
    int64_t shared = 0;         // bytes of extents shared with other files
    int64_t files = 0;          // files walked (each multi-linked file once)
    int64_t unreadable = 0;     // directories that could not be read
    int error = 0;              // the item could not be walked at all
};

// `item`: a directory (its subtree; the path may end with the separator) or a file, by its path.
// A file item that is a symbolic link counts as the link itself, as the move takes it.
TrashFrees WhatTrashFrees(const std::string& item, const std::atomic<bool>* stop = nullptr);

}  // namespace talvek
