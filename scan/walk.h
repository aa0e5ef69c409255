// The walk a scan run uses: the sequential ScanDir, or the parallel walk for threads > 1.
//
// Both leave the same records in the same order, the same TotalBytes and the same protocol
// lines. `yield` is called on the calling thread: between entries by the sequential walk, and
// repeatedly while the workers run by the parallel one.
#pragma once

#include "scan/scan_state.h"
#include "scan/walk_end.h"

#include <functional>
#include <string>
#include <string_view>

namespace talvek {

WalkEnd Walk(ScanState& state, const std::string& root, unsigned threads,
             const std::function<void()>& yield);

// The thread count a front end uses unless told otherwise: the most workers a parallel walk may
// start, 4 per core within 8..64. The crew starts at the core count and grows only while reads
// wait on the disk (ParallelGrowth in parallel_walk.h); docs/performance.md, "Thread count".
unsigned DefaultWalkThreads();

// Shared by both walks.

// Where a walk stands in its scan. A walk of state.ScanRoot itself (or with no ScanRoot set) is
// a scan, and starts state.Links afresh. A walk of a directory below state.ScanRoot is a rescan
// of it (rescan.h), the scan it replaces a part of: its root is opened below the scan root
// following no link on the way, the scan's file system rule holds, path exclusions are matched
// relative to the scan root, and the hard links in state.Links are not counted again.
struct WalkScope {
    platform::ReadOptions read;  // for the walk's readers
    size_t relativeFrom = 0;     // where a directory's path relative to the scan root begins
};
WalkScope BeginWalk(ScanState& state, const std::string& root);

// The status text for a directory: its first 80 characters (UTF-8 sequences are not cut) and
// `dots` full stops.
std::string WalkStatusText(std::string_view path, int dots);

// Shows `path` as the directory being walked, with the next number of dots from the state's
// generator. Only one thread may call it for a state at a time.
void ShowWalkStatus(ScanState& state, std::string_view path);

// "Error: CODE (TEXT) PATH".
std::string ErrorLine(int code, const std::string& path);
// How every error line starts (and no other line of a walk's protocol).
inline constexpr std::string_view kErrorLinePrefix = "Error: ";

}  // namespace talvek
