// Files on the map: a directory's files tile, when it is large enough on screen, shows the
// directory's largest files as tiles of their own and the rest of its files as one more tile.
//
// Which files tiles: FileHolders picks, from a layout, the files tiles at least `minW` by `minH`
// pixels, largest first, at most `most` of them, so that a layout lists a bounded number of
// directories whatever the tree. A directory that holds nothing but files has no files tile of
// its own (its tile is its files): its tile's inside, below its label, holds them. What is kept of
// a directory's files: LargestFiles, its first `most` files in the listing's order (dir_files.h),
// so that a directory of 300,000 files costs the map a few kilobytes. Where they go: LayoutFiles,
// the squarified layout (treemap_squarify.h) of the files and the rest inside the files tile, in
// the same order: every file that would cover at least `minArea` square pixels gets a tile, and
// what remains of the directory's root size is one tile. A listing that does not add up to the
// record's root size (the disk changed since the walk) still fits its rectangle: the sizes share
// the tile by the larger of the two sums.
#pragma once

#include "results/treemap_layout.h"
#include "scan/dir_files.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvek {

struct MapFileTile {
    static constexpr uint32_t kRest = UINT32_MAX;

    MapRect rect;
    uint32_t file;  // the index into the files laid out, or kRest for the others
};

struct FileHolder {
    int tile;      // the index into the layout
    MapRect area;  // where its files go
};

// The holders of files of `tiles` (laid out from `tree` with `options`) whose area is at least
// minW x minH, largest area first (equal areas in layout order), at most `most`.
std::vector<FileHolder> FileHolders(const MapTree& tree, const std::vector<MapTile>& tiles,
                                    const MapLayoutOptions& options, float minW, float minH,
                                    size_t most);

// The first `most` files of `all` (in its order), their names and kinds with them; nothing else
// of the listing is kept.
DirFiles LargestFiles(const DirFiles& all, size_t most);

// The tiles of `files` (largest first) and of the rest of `rootSize` inside `area`, into `out`
// (cleared first): the files in their order while each covers at least `minArea`, then the rest
// when it is above nothing (however small: the tiles cover `area`). Nothing when no file would be
// large enough to show.
void LayoutFiles(const DirFiles& files, int64_t rootSize, MapRect area, float minArea,
                 std::vector<MapFileTile>& out);

// The innermost file tile containing the point, as an index into `tiles`; -1 when none does.
int FileTileAt(const std::vector<MapFileTile>& tiles, float x, float y);

}  // namespace talvek
