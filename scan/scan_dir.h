// The tree walk: one record per directory, children before their parent.
//
// ScanDir(state, path, yield) walks `path` (ending with the separator) and every directory below
// it, on the calling thread. For each directory it writes the status text (the first 80
// characters of its path and 0-9 dots), counts the sizes of the files directly in it into the
// record's root size and into state.TotalBytes, and pushes the record after those of all its
// subdirectories. Subdirectories are walked in the order the enumeration returned them, so read
// from the front of DirList they come in the reverse of that order.
//
// `yield` is called before every directory entry is handled; the front end processes its events
// there. StopRequested is checked before each enumeration and before each entry: after a stop
// every entered directory still gets its record with the sizes counted so far.
//
// Enumeration failures become protocol lines "Error: CODE (TEXT) PATH", written after the
// entries that were read. The walk keeps its depth off the C++ stack.
//
// Each directory (by the identity its parent's listing gave it) is entered once per walk: one
// reached again under another name, after it was read, gets a record with zero sizes, no
// subdirectories and no error line. One reached again from inside itself is the cursor's ELOOP,
// as before. Memory running out ends the walk as a stop would (see WalkEnd).
#pragma once

#include "scan/scan_state.h"
#include "scan/walk_end.h"

#include <functional>
#include <string>

namespace talvek {

WalkEnd ScanDir(ScanState& state, const std::string& path, const std::function<void()>& yield);

// For a walk that could not begin for memory: a stop, and the root's record alone if it fits.
WalkEnd NoRoomToWalk(ScanState& state, const std::string& root);

}  // namespace talvek
