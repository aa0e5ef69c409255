// Move to Trash and its undo, and what the file system says about the extents a file shares.
//
// An item (a directory with its whole subtree, or a file) is named as Clear names a row's
// directory (shell.h): `path` begins with `root`, the scan root, which is opened by its path;
// everything after it is resolved below the root's descriptor following no link at all. The
// root itself, and a path that does not lead below it, are refused and nothing is touched.
// A `path` that ends with the separator names a directory: anything else in its place (a link
// put there since the walk) is refused with ENOTDIR.
//
// On POSIX systems the item goes to a trash of the freedesktop.org layout (version 1.0) on its
// own file system: the home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) when the
// item is on the file system of that directory, else $topdir/.Trash/$uid when $topdir/.Trash is
// a sticky directory and no link, else $topdir/.Trash-$uid ($topdir being the mount point of the
// item's file system; the trash directories are made where missing). The info file is made
// first, with a name no other entry has (O_EXCL); then the item is renamed into files/. It is
// never copied: where no trash on its file system can be used, the move is refused with the
// reasons and the item stays. A trashed directory gets its line in the trash's directorysizes
// (replaced atomically). Other programs of that layout list, restore and empty what was moved.
//
// On Windows the item goes to the Recycle Bin through the shell's file operation; the same
// refusals hold before it is handed over.
//
// Every function returns its error as a value: 0, or an errno value (a Win32 code on Windows),
// with a sentence saying why for the user. Called on any thread; each call is independent.
#pragma once

#include "platform/stat_walk.h"

#include <cstdint>
#include <string>

namespace talvek::platform {

// One item moved to a trash: what RestoreFromTrash needs to put it back.
struct TrashTicket {
    std::string root;   // the scan root, as given to MoveToTrash
    std::string path;   // the item, as given
    std::string trash;  // the trash directory it went to (holding files/ and info/)
    std::string name;   // its name in files/ (and info/<name>.trashinfo)
    uint64_t device = 0;
    uint64_t inode = 0;  // the item's identity, checked before it is put back
    bool isDir = false;
};

struct TrashResult {
    int error = 0;
    std::string reason;  // empty when error is 0
    TrashTicket ticket;  // set by a move that was done
};

TrashResult MoveToTrash(const std::string& root, const std::string& path);

// Puts a moved item back under its old name, reached again below the root as the move reached
// it, and removes its entry from the trash (the info file, its directorysizes line). Refused
// when the old place is taken again (EEXIST), its directory is gone, or the trash no longer
// holds that very item (ENOENT); nothing is changed then.
TrashResult RestoreFromTrash(const TrashTicket& ticket);

// What the file system says of `path` itself, which is not followed when it is a link: a file
// item is moved as it is, a link as the link, never what it points to. 0, or an errno value.
int StatItself(const std::string& path, StatEntry& entry);

// Whether files on the file system holding `path` can share extents with each other (reflinked
// copies): false where it never happens, so that no file needs a look.
bool MayShareExtents(const std::string& path);

// The bytes of the extents of `file` (not followed when it is a link) that the file system marks
// as shared with another file; 0 where it cannot say. Negative: an errno value, negated.
int64_t SharedExtentBytes(const std::string& file);

}  // namespace talvek::platform
