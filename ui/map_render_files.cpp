/*
 * Paints listed files over the tile that stands for them in a finished map picture. For each
 * directory, PaintFileTiles lays a dark ground over the holder, fills the file tiles slightly
 * short so the ground shows as lines, then has PaintNames write names on the tiles with room. All
 * directories are painted into the same image, one after another, and the colours gathered while
 * filling decide the pen for the names.
 */
#include "ui/map_render_files.h"

#include "ui/map_colours.h"
#include "ui/text_bytes.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvek::ui {

namespace {

// A name needs this much room, in logical pixels.
constexpr int kNameMinWidth = 36;

struct Span {
    int x0, x1, y0, y1;
};

// Half-open pixel edges, clamped to the image; x1 and y1 lie one past the last pixel.
Span Pixels(const QImage& image, const MapRect& r) {
    const auto at = [](float v, int most) {
        return std::clamp(static_cast<int>(std::lround(v)), 0, most);
    };
    return {at(r.x, image.width()), at(r.x + r.w, image.width()), at(r.y, image.height()),
            at(r.y + r.h, image.height())};
}

void Fill(QImage& image, Span s, QRgb colour) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = s.y0; y < s.y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        // The max keeps the end from falling before the start, where std::fill would run on past
        // the row.
        std::fill(line + s.x0, line + std::max(s.x0, s.x1), colour);
    }
}

void PaintNames(QImage& image, const PlacedFiles& p, const std::vector<QRgb>& colours,
                const QFont& font) {
    const qreal dpr = image.devicePixelRatio();
    const QFontMetrics fm(font);
    QPainter painter;
    for (size_t i = 0; i < p.tiles->size(); ++i) {
        const MapFileTile& t = (*p.tiles)[i];
        const QRectF r(t.rect.x / dpr, t.rect.y / dpr, t.rect.w / dpr, t.rect.h / dpr);
        if (t.file == MapFileTile::kRest || r.width() < kNameMinWidth || r.height() < fm.height())
            continue;
        // Opened at the first name that fits, so a directory with none costs no painter. It ends
        // with this function, before the next directory's Fill writes to the image directly.
        if (!painter.isActive()) {
            painter.begin(&image);
            painter.setFont(font);
        }
        painter.setPen(qGray(colours[i]) < 128 ? Qt::white : Qt::black);
        const DirFile& f = p.files->files[t.file];
        const QRectF text = r.adjusted(3, 0, -3, 0);
        painter.drawText(QRectF(text.x(), text.y(), text.width(), fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(FromBytes(p.files->Name(f)), Qt::ElideRight,
                                       static_cast<int>(text.width())));
    }
}

}  // namespace

QRgb TileColourIn(const QImage& image, const MapRect& r) {
    const Span s = Pixels(image, r);
    // A tile that starts at or beyond the right or bottom edge is clamped to the image's size,
    // where there is no pixel to read.
    if (s.x0 >= image.width() || s.y0 >= image.height()) return NeutralFileColour();
    return image.pixel(s.x0, s.y0);
}

void PaintFileTiles(QImage& image, std::span<const PlacedFiles> placed, const ColourMode* mode,
                    const QFont& font) {
    // Holds the folder mode alive for as long as `m` refers to it.
    const std::shared_ptr<const ColourMode> folders = mode ? nullptr : FolderMode(nullptr);
    const ColourMode& m = mode ? *mode : *folders;
    std::vector<QRgb> colours;
    for (const PlacedFiles& p : placed) {
        // QColor::darker divides the brightness by 1.35, so 200 becomes about 148.
        Fill(image, Pixels(image, p.holder), QColor(p.colour).darker(135).rgb());
        colours.clear();
        for (const MapFileTile& t : *p.tiles) {
            QRgb c = p.colour;
            if (t.file != MapFileTile::kRest) {
                const DirFile& f = p.files->files[t.file];
                c = m.FileColour(DirFiles::Kind(f), f.mtime, p.colour);
            }
            colours.push_back(c);
            // One pixel of the line below and right of each tile.
            Span s = Pixels(image, t.rect);
            // Columns 10 to 13 are filled as 10 to 12, leaving 13 dark. A tile one pixel wide is
            // not filled at all and stays the ground's colour.
            s.x1 = std::max(s.x0, s.x1 - 1);
            s.y1 = std::max(s.y0, s.y1 - 1);
            Fill(image, s, c);
        }
        PaintNames(image, p, colours, font);
    }
}

}  // namespace talvek::ui
