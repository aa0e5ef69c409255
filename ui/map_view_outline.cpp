// The map view's outline of a legend group: the tiles of the group, found once per layout, drawn
// over the picture in two lines (black, and white dashes) so that they show on any tile.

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

void MapView::PaintOutline(QPainter& p) {
    if (outline_ < 0) return;
    const std::vector<int>& outlined = OutlinedTiles();
    if (outlined.empty()) return;
    const std::vector<MapTile>& tiles = Current();
    std::vector<QRectF> rects;
    rects.reserve(outlined.size());
    for (const int i : outlined) {
        const QRectF r = Logical(tiles[static_cast<size_t>(i)].rect);
        if (r.width() >= 3 && r.height() >= 3) rects.push_back(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 3));
    p.drawRects(rects.data(), static_cast<int>(rects.size()));
    // Dashed, so that it is not taken for the selection's solid frame.
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawRects(rects.data(), static_cast<int>(rects.size()));
}

}  // namespace talvek::ui
