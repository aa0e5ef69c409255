#include "ui/map_render.h"

#include "ui/text_bytes.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace talvek::ui {

namespace {

// Labels need this much room.
constexpr int kLabelMinWidth = 28;

// Hues by branch (the zoomed directory's subdirectory a tile lies in); lightness falls with
// depth. The files of the zoomed directory itself are grey (hue -1).
QRgb TileColour(int hue, unsigned depth, bool files) {
    if (hue < 0) return files ? qRgb(176, 176, 176) : qRgb(128, 128, 128);
    const int light = std::clamp(185 - 14 * static_cast<int>(depth - 1), 70, 200);
    if (files) return QColor::fromHsl(hue, 60, std::min(light + 35, 225)).rgb();
    return QColor::fromHsl(hue, 150, light).rgb();
}

// A colour number's hue, spread by the golden angle so that numbers next to each other differ.
int HueOf(int number) { return static_cast<int>(std::fmod(number * 137.508, 360.0)); }

// The hues of the zoom's branches. At the scan root each top-level directory has its own colour;
// zoomed below, every branch lies in one top-level directory and has its hue, turned a little
// for each branch after the largest so that neighbours still differ.
class BranchHues {
  public:
    BranchHues(const MapTree& tree, const MapColours* colours, MapTree::Node top)
        : colours_(colours) {
        MapTree::Node n = top;
        while (n != MapTree::kNone && n != tree.Root() && tree.Parent(n) != tree.Root())
            n = tree.Parent(n);
        atRoot_ = n == MapTree::kNone || n == tree.Root();
        if (!atRoot_) base_ = HueOf(Number(n, 0));
    }
    // The hue of the `i`-th branch, the directory `node`.
    int Next(MapTree::Node node, int i) const {
        if (atRoot_) return HueOf(Number(node, i));
        static constexpr int kTurn[] = {0, 12, -12, 24, -24};
        return (base_ + kTurn[i % 5] + 360) % 360;
    }

  private:
    int Number(MapTree::Node node, int fallback) const {
        if (colours_ == nullptr) return fallback;
        const auto it = colours_->find(node);
        return it == colours_->end() ? fallback : it->second;
    }

    const MapColours* colours_;
    bool atRoot_ = true;
    int base_ = 0;
};

bool Dark(QRgb c) { return qGray(c) < 128; }

QRectF Logical(const MapRect& r, qreal dpr) { return {r.x / dpr, r.y / dpr, r.w / dpr, r.h / dpr}; }

void FillTiles(QImage& image, const MapPicture& m) {
    const MapTree& tree = *m.tree;
    const std::vector<MapTile>& tiles = *m.tiles;
    if (tiles.empty()) return;
    const BranchHues hues(tree, m.colours.get(), tiles.front().node);
    int branches = 0;
    // The hue of every directory tile, found from its holder's (holders come first).
    std::unordered_map<MapTree::Node, int> branchOf;
    branchOf.reserve(tiles.size());
    const int iw = image.width();
    const int ih = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Colours by (branch, depth, kind), made once each.
    std::unordered_map<uint64_t, QRgb> colours;
    for (const MapTile& t : tiles) {
        int branch = -1;
        if (t.depth == 1 && t.kind == MapTile::Directory) {
            branch = hues.Next(t.node, branches++);
        } else if (t.depth >= 1 && !(t.depth == 1 && t.kind == MapTile::Files)) {
            const auto it = branchOf.find(t.kind == MapTile::Files ? t.node : tree.Parent(t.node));
            branch = it == branchOf.end() ? 0 : it->second;
        }
        if (t.kind == MapTile::Directory && t.depth >= 1) branchOf.emplace(t.node, branch);
        const unsigned depth = std::max<unsigned>(t.depth, 1);
        const bool files = t.kind == MapTile::Files;
        const uint64_t key = (static_cast<uint64_t>(branch + 1) << 32) | (depth << 1) | files;
        auto [it, made] = colours.try_emplace(key, 0);
        if (made) it->second = TileColour(branch, depth, files);
        const QRgb colour = it->second;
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
    image.setDevicePixelRatio(m.dpr);
    image.fill(m.background);
    FillTiles(image, m);
    // Labels go into the image too: they change only with the layout.
    PaintLabels(image, m);
    return image;
}

}  // namespace talvek::ui
