// The file tiles of the map's picture: painted into the picture over their directory's files
// tile once their files are listed (MapView, map_file_tiles.h), after the picture of the layout
// is made (map_render.h).
//
// Each file tile is filled in its colour mode's file colour (ColourMode::FileColour: by kind, by
// age class, neutral by folder), the rest of the directory's files in the files tile's own
// colour, with a line of a darker shade between tiles so that files of one colour stay apart; a
// file tile large enough carries the file's name. The files tile is filled again first, so
// painting the same files again gives the same pixels.
#pragma once

#include "results/treemap_files.h"
#include "results/treemap_layout.h"
#include "ui/colour_mode.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <span>
#include <vector>

namespace talvek::ui {

struct PlacedFiles {
    MapRect holder;  // the files tile, device pixels
    QRgb colour;     // its colour in the picture
    const DirFiles* files;
    const std::vector<MapFileTile>* tiles;
};

// `mode` null: by folder.
void PaintFileTiles(QImage& image, std::span<const PlacedFiles> placed, const ColourMode* mode,
                    const QFont& font);

// The colour the picture has at the top left of a tile (device pixels), before file tiles cover
// it: what PlacedFiles::colour is read from.
QRgb TileColourIn(const QImage& image, const MapRect& r);

}  // namespace talvek::ui
