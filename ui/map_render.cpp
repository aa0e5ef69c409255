/*
 * Turns a laid-out list of tiles into one image. RenderMap fills the background, then the tiles in
 * list order, so a later tile covers an earlier one, then the labels, which read the filled pixels
 * to choose their pen. Tiles are filled in device pixels straight into the image's memory, while
 * labels are drawn by QPainter in logical pixels, with Logical converting between the two.
 */
#include "ui/map_render.h"

#include "ui/map_colours.h"
#include "ui/text_bytes.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvek::ui {

namespace {

// Labels need this much room.
constexpr int kLabelMinWidth = 28;

bool Dark(QRgb c) { return qGray(c) < 128; }

QRectF Logical(const MapRect& r, qreal dpr) { return {r.x / dpr, r.y / dpr, r.w / dpr, r.h / dpr}; }

void FillTiles(QImage& image, const MapPicture& m) {
    const std::vector<MapTile>& tiles = *m.tiles;
    if (tiles.empty()) return;
    std::vector<QRgb> colours;
    if (m.mode) {
        // Gives one colour per tile, in the same order, as the loop below indexes both lists
        // together.
        m.mode->TileColours(*m.tree, tiles, colours);
    } else {
        FolderMode(nullptr)->TileColours(*m.tree, tiles, colours);
    }
    const int iw = image.width();
    const int ih = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const MapTile& t = tiles[i];
        const QRgb colour = colours[i];
        // Both edges are rounded, not the width, so neighbours meet without a gap or overlap: x
        // 10.4 and width 5.2 fill columns 10 to 15, and the next tile, at 15.6, starts at 16.
        // Clamping keeps the writes inside the image; a tile that rounds to nothing is not drawn.
        const int x0 = std::clamp(static_cast<int>(std::lround(t.rect.x)), 0, iw);
        const int x1 = std::clamp(static_cast<int>(std::lround(t.rect.x + t.rect.w)), 0, iw);
        const int y0 = std::clamp(static_cast<int>(std::lround(t.rect.y)), 0, ih);
        const int y1 = std::clamp(static_cast<int>(std::lround(t.rect.y + t.rect.h)), 0, ih);
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            std::fill(line + x0, line + x1, colour);
        }
    }
}

void PaintLabels(QImage& image, const MapPicture& m) {
    QPainter p(&image);
    p.setFont(m.font);
    const QFontMetrics fm(m.font);
    for (const MapTile& t : *m.tiles) {
        if (t.kind != MapTile::Directory) continue;
        const QRectF r = Logical(t.rect, m.dpr);
        if (r.width() < kLabelMinWidth || r.height() < fm.height()) continue;
        // An open directory has a band for its label only when it is large enough (see the
        // layout's header rule); otherwise its children cover the place.
        if (t.open && (r.height() < 3 * kMapLabelBand || r.width() < 3 * kMapLabelBand)) continue;
        // Sampled in device pixels at the middle of the tile's top edge, one row down, so the pen
        // suits what was really painted there, whichever tile it came from.
        const QRgb under =
            image.pixel(static_cast<int>(t.rect.x + t.rect.w / 2), static_cast<int>(t.rect.y) + 1);
        p.setPen(Dark(under) ? Qt::white : Qt::black);
        const QRectF text = r.adjusted(3, 0, -3, 0);
        p.drawText(QRectF(text.x(), text.y(), text.width(), kMapLabelBand),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(MapLabel(*m.tree, t.node), Qt::ElideRight,
                                 static_cast<int>(text.width())));
    }
}

}  // namespace

// Segments end with their separator, so "usr/" is shown as "usr". A node without a path gets an
// empty label.
QString MapLabel(const MapTree& tree, MapTree::Node node) {
    const DirList::PathId id = tree.Path(node);
    if (id == DirList::kNoPath) return {};
    std::string_view seg = tree.Dirs().Segment(id);
    // A whole path (the scan root) keeps its separator; a name loses it.
    if (tree.Dirs().Parent(id) != DirList::kNoPath && !seg.empty()) seg.remove_suffix(1);
    return FromBytes(seg);
}

QImage RenderMap(const MapPicture& m) {
    QImage image(m.size, QImage::Format_RGB32);
    // Set before any painter is opened, as QPainter takes its logical scale from it. With a ratio
    // of 2, a label at x 50 lands on pixel 100.
    image.setDevicePixelRatio(m.dpr);
    image.fill(m.background);
    FillTiles(image, m);
    // Labels go into the image too: they change only with the layout.
    PaintLabels(image, m);
    return image;
}

}  // namespace talvek::ui
