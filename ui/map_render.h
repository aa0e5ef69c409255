// The map's picture: every tile filled into an image, holders first, in the colour its colour
// mode gives it (colour_mode.h), and the labels on top.
//
// Plain image work with no widget, so it may run on any thread: the map window makes the first
// picture of a new tree on the thread that builds the tree.
#pragma once

#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "ui/colour_mode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

namespace talvek::ui {

// The band at the top of an open directory that holds its label, and the frame around its
// children, in logical pixels.
constexpr int kMapLabelBand = 14;
constexpr float kMapFrame = 1.0F;

struct MapPicture {
    const MapTree* tree;
    const std::vector<MapTile>* tiles;  // laid out for `size`
    QSize size;                         // device pixels
    qreal dpr;
    QColor background;
    QFont font;
    // How tiles are coloured (colour_mode.h); none: by folder, numbered in layout order.
    std::shared_ptr<const ColourMode> mode = {};
};

QImage RenderMap(const MapPicture& picture);

// A directory's label: its name, or the whole path of the scan root.
QString MapLabel(const MapTree& tree, MapTree::Node node);

}  // namespace talvek::ui
