// The map view's outline of a legend group: the tiles of the group, found once per layout, and
// the file tiles of the group, drawn over the picture in two lines (black, and white dashes) so
// that they show on any tile.

#include "ui/map_view.h"

#include <QPainter>

namespace talvek::ui {

void MapView::SetOutline(int group) {
    if (group == outline_) return;
    outline_ = group;
    outlinedFor_ = UINT_MAX;
    update();
}

const std::vector<int>& MapView::OutlinedTiles() {
    const std::vector<MapTile>& tiles = Current();
    if (outlinedFor_ == laidOut_ && &tiles == &tiles_) return outlined_;
    outlined_.clear();
    outlinedFor_ = &tiles == &tiles_ ? laidOut_ : UINT_MAX;
    if (outline_ < 0 || !mode_ || !tree_) return outlined_;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (mode_->Group(*tree_, tiles[i]) == outline_) outlined_.push_back(static_cast<int>(i));
    return outlined_;
}

std::vector<QRectF> MapView::OutlinedFiles() const {
    std::vector<QRectF> out;
    if (outline_ < 0 || &Current() != &tiles_) return out;
    for (const Placed& p : placed_)
        for (size_t i = 0; i < p.tiles.size(); ++i)
            if (p.groups[i] == outline_) out.push_back(Logical(p.tiles[i].rect));
    return out;
}

void MapView::PaintOutline(QPainter& p) {
    if (outline_ < 0) return;
    const std::vector<int>& outlined = OutlinedTiles();
    std::vector<QRectF> files = OutlinedFiles();
    if (outlined.empty() && files.empty()) return;
    const std::vector<MapTile>& tiles = Current();
    std::vector<QRectF> rects;
    rects.reserve(outlined.size() + files.size());
    for (const int i : outlined) files.push_back(Logical(tiles[static_cast<size_t>(i)].rect));
    for (const QRectF& r : files)
        if (r.width() >= 3 && r.height() >= 3) rects.push_back(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 3));
    p.drawRects(rects.data(), static_cast<int>(rects.size()));
    // Dashed, so that it is not taken for the selection's solid frame.
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawRects(rects.data(), static_cast<int>(rects.size()));
}

}  // namespace talvek::ui
