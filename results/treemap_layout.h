// The squarified layout of the map: nested rectangles whose areas are tree sizes.
//
// A directory's rectangle holds one rectangle per subdirectory and one tile for the files
// directly in it (its root size), placed by the squarified algorithm (rows along the shorter
// side, each row grown while it makes its worst aspect ratio better), largest first. Only what
// can be seen is laid out: the layout starts at the zoomed directory and stops where a tile
// would cover less than a pixel, so its cost follows the window's pixels, not the tree's size.
// A tile that is skipped shows as its parent's colour.
#pragma once

#include "results/treemap_tree.h"

#include <cstdint>
#include <vector>

namespace talvek {

struct MapRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    bool Contains(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

struct MapTile {
    enum Kind : uint8_t { Directory, Files };

    MapRect rect;
    MapTree::Node node;  // the directory (for a files tile: whose files)
    uint16_t depth;      // levels below the layout's top
    Kind kind;
    bool open;  // its children were laid out inside it
};

struct MapLayoutOptions {
    // Tiles smaller than this (in square pixels) are not made.
    float minArea = 1.0F;
    // A directory's children are laid out inside it less this margin on every side ...
    float border = 0.0F;
    // ... and less this band at its top (room for its label), when it is at least three bands
    // tall and wide.
    float header = 0.0F;
};

// Tiles in painting order: every tile comes after the tile that holds it (breadth first).
std::vector<MapTile> LayoutMap(const MapTree& tree, MapTree::Node top, MapRect bounds,
                               const MapLayoutOptions& options = {});
// The same into `tiles`, whose storage is reused.
void LayoutMap(const MapTree& tree, MapTree::Node top, MapRect bounds,
               const MapLayoutOptions& options, std::vector<MapTile>& tiles);

// Where a directory tile's children go: `r` less the border, and less the header band when `r`
// is at least three bands tall and wide.
MapRect InnerRect(MapRect r, const MapLayoutOptions& options);

// The innermost tile containing the point, as an index into `tiles`; -1 when none does.
int TileAt(const std::vector<MapTile>& tiles, float x, float y);

// The index of the directory tile of `node`; -1 when it was not laid out.
int TileOf(const std::vector<MapTile>& tiles, MapTree::Node node);

enum class MapDirection { Left, Right, Up, Down };

// The directory tile that neighbours tile `from` in `direction` among the tiles of its
// siblings (the same parent); -1 when there is none that way.
int NeighbourTile(const MapTree& tree, const std::vector<MapTile>& tiles, int from,
                  MapDirection direction);

}  // namespace talvek
