// The map's file tiles on a generated scan of DIRECTORIES directories in the map window: the
// time from the end of the scan to the map, then to every large files tile showing its files,
// the longest time the event loop was kept meanwhile and through zooms, the time to place and
// paint the file tiles again, and the bytes the kept listings hold. The listings are made up
// (the generated directories are not on disk), FILES files a directory and one directory of
// 300,000, largest first as ListDirFiles hands them; without file tiles, every listing is empty.
#pragma once

#include <cstddef>

namespace talvek::bench {

int FilesCase(size_t directories, size_t files);

}  // namespace talvek::bench
