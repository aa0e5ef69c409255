// Which directories the live readers of the process have begun to read, so that a reader's loop
// check (is a directory on its own path from the root?) costs nothing for nearly every directory.
//
// Every directory whose read began is set as bits in one filter that never forgets: a directory
// whose bits are not all set was never read, so it cannot be on its own path, and only one that
// may have been read (a second name for a directory met before, or a false hit, about 1 in 300
// at half a million directories) is checked against its ancestors one by one. Without it that
// check costs the depth of every directory: quadratic on a chain. The readers share the filter as
// they share the descriptor budget (fd_budget.h); it is emptied when a reader starts while none
// lives, so a long-running process does not fill it up walk after walk.
//
// Threads: any thread.
#pragma once

#include "platform/platform.h"

namespace talvek::platform::posix {

// A reader's life, from its construction to its end.
void SeenReaderStarts();
void SeenReaderEnds();

// `dir`'s read begins: called before any subdirectory of it is listed.
void MarkSeen(const DirNode& dir);

// Whether `dir` (not yet read) has its identity on its path from the root. Every ancestor was
// marked when its read began, before `dir` was listed, so an unmarked identity is on no path.
bool OnPath(const DirNode& dir);

}  // namespace talvek::platform::posix
