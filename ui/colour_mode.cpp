#include "ui/colour_mode.h"

namespace talvek::ui {

QRgb ColourMode::FileColour(std::string_view /*kind*/, int64_t /*mtime*/, QRgb holder) const {
    return QColor(holder).darker(115).rgb();
}

int ColourMode::Group(const MapTree& /*tree*/, const MapTile& /*tile*/) const { return -1; }

int ColourMode::FileGroup(std::string_view /*kind*/, int64_t /*mtime*/) const { return -1; }

}  // namespace talvek::ui
