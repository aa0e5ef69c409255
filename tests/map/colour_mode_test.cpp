// Colour modes: the picture takes every tile's colour from the mode it is given, and the view
// paints again when the mode changes, on Qt's offscreen platform.

#include "ui/colour_mode.h"
#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "tests/map/generated_tree.h"
#include "tests/ui/window_fixture.h"
#include "ui/map_render.h"
#include "ui/map_view.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace talvek {
namespace {

// A colour per (depth, kind): every tile's pixels can be told apart from its holder's.
class DepthMode final : public ui::ColourMode {
  public:
    void TileColours(const MapTree& /*tree*/, std::span<const MapTile> tiles,
                     std::vector<QRgb>& out) const override {
        out.resize(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) out[i] = Of(tiles[i]);
    }
    static QRgb Of(const MapTile& t) {
        return qRgb(20 + 30 * (t.depth % 8), t.kind == MapTile::Files ? 200 : 40, 99);
    }
};

// The tiles whose centre pixel is their own (no tile above covers it), a handful of pixels big.
std::vector<size_t> VisibleTiles(const std::vector<MapTile>& tiles) {
    std::vector<size_t> out;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const MapRect& r = tiles[i].rect;
        if (r.w < 6 || r.h < 6) continue;
        if (TileAt(tiles, r.x + r.w / 2, r.y + r.h / 2) == static_cast<int>(i)) out.push_back(i);
    }
    return out;
}

struct Fixture {
    Fixture() {
        test::Generate(dirs, {.seed = 3, .directories = 800, .maxChildren = 4});
        tree.emplace(dirs);
    }
    DirList dirs;
    std::optional<MapTree> tree;
};

TEST(ColourModeTest, ThePictureTakesEveryTileColourFromTheMode) {
    Fixture f;
    const MapRect bounds{0, 0, 500, 400};
    const std::vector<MapTile> tiles = LayoutMap(*f.tree, f.tree->Root(), bounds);
    ui::MapPicture picture{
        &*f.tree, &tiles, QSize(500, 400), 1.0, Qt::white, QFont(), std::make_shared<DepthMode>()};
    const QImage image = ui::RenderMap(picture);
    const std::vector<size_t> visible = VisibleTiles(tiles);
    ASSERT_GT(visible.size(), 20U);
    for (const size_t i : visible) {
        const MapRect& r = tiles[i].rect;
        // Off the label band, which may hold text.
        const QRgb got =
            image.pixel(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h - 2));
        EXPECT_EQ(got, DepthMode::Of(tiles[i])) << i;
    }
}

TEST(ColourModeTest, TheViewPaintsAgainWithANewModeAndKeepsItsTiles) {
    Fixture f;
    ui::MapView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetTree(&*f.tree, f.tree->Root(), f.tree->Root());
    view.repaint();
    ASSERT_TRUE(view.Fresh());
    const std::vector<MapTile> before = view.Tiles();
    view.SetColourMode(std::make_shared<DepthMode>());
    ASSERT_FALSE(view.Fresh());
    ASSERT_TRUE(test::WaitFor([&] {
        view.repaint();
        return view.Fresh();
    }));
    const std::vector<MapTile>& tiles = view.Tiles();
    ASSERT_EQ(tiles.size(), before.size());
    const QImage shown = view.grab().toImage();
    const std::vector<size_t> visible = VisibleTiles(tiles);
    ASSERT_GT(visible.size(), 10U);
    for (const size_t i : visible) {
        const MapRect& r = tiles[i].rect;
        if (r.w < 12 || r.h < 12) continue;  // the selection's frame may cover a small one
        const QPoint at(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h - 3));
        EXPECT_EQ(shown.pixel(at), DepthMode::Of(tiles[i])) << i;
    }
}

}  // namespace
}  // namespace talvek
