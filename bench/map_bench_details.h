// The details pane's figures on a real tree on disk (made once under the temporary directory and
// kept): a directory of FILES files and a subtree of DIRECTORIES directories, scanned, shown in
// the map window; the Files tab of the large directory (the time from its selection to its rows
// shown, hot; taking turns with the engine's listing on one thread looking) and the Kinds tab of
// the subtree (its walk again), each with the longest time the event loop was kept from a 1 ms
// timer meanwhile, against find doing the same reading.
#pragma once

#include <cstddef>

namespace talvek::bench {

int DetailsCase(size_t files, size_t directories);

}  // namespace talvek::bench
