// The view's layouts made on a thread of their own: what is shown and answered meanwhile, and
// which results are taken, on Qt's offscreen platform.

#include "ui/map_view.h"
#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "tests/map/generated_tree.h"
#include "tests/ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <optional>
#include <vector>

namespace talvek {
namespace {

using test::WaitFor;

class MapViewJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::Generate(dirs, {.seed = 7, .directories = 5000, .maxChildren = 5});
        tree.emplace(dirs);
        view.emplace();
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*view));
        view->SetTree(&*tree, tree->Root(), tree->Root());
        view->repaint();  // the first picture is made here: there is nothing to show meanwhile
        ASSERT_TRUE(view->Fresh());
        child = tree->Children(tree->Root()).front();
    }
    // The view's tiles against a layout made here for its present size.
    void ExpectLaidOutForNow() {
        const std::vector<MapTile> want =
            LayoutMap(*tree, view->Top(), view->LayoutBounds(), view->LayoutOptions());
        const std::vector<MapTile>& got = view->Tiles();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].node, want[i].node) << i;
            EXPECT_EQ(got[i].rect.w, want[i].rect.w) << i;
        }
    }

    // Zooms into `child` and finds a point that lands, once the zoom is laid out for the present
    // size, on `inner`, a directory below it.
    QPoint ZoomIntoChild() {
        view->ZoomTo(child);
        const std::vector<MapTile> want =
            LayoutMap(*tree, child, view->LayoutBounds(), view->LayoutOptions());
        for (size_t i = 1; i < want.size(); ++i) {
            if (want[i].kind != MapTile::Directory || want[i].rect.w < 8 || want[i].rect.h < 8)
                continue;
            const float x = want[i].rect.x + 3, y = want[i].rect.y + 3;
            inner = want[static_cast<size_t>(TileAt(want, x, y))].node;
            return {static_cast<int>(x), static_cast<int>(y)};  // offscreen: one device pixel each
        }
        return {};
    }

    DirList dirs;
    std::optional<MapTree> tree;
    std::optional<ui::MapView> view;  // goes first: a running job reads the tree
    MapTree::Node child = MapTree::kNone;
    MapTree::Node inner = MapTree::kNone;
};

TEST_F(MapViewJobTest, AResizeShowsTheOldLayoutStretchedUntilTheNewOneArrives) {
    const QRect before = view->TileRect(child);
    ASSERT_FALSE(before.isEmpty());
    view->resize(800, 600);
    view->repaint();
    // A job may be quick, but not quicker than this paint returning.
    ASSERT_FALSE(view->Fresh());
    // Meanwhile the old tiles answer, stretched to the new size.
    const QRect stretched = view->TileRect(child);
    EXPECT_LE(std::abs(stretched.left() - 2 * before.left()), 2);
    EXPECT_LE(std::abs(stretched.width() - 2 * before.width()), 2);
    EXPECT_EQ(view->DirectoryAt(stretched.topLeft() + QPoint(3, 3)), child);
    ASSERT_TRUE(WaitFor([&] { return view->Fresh(); }));
    ExpectLaidOutForNow();

    // A drag: each result for a size passed on is taken, and the last size is laid out.
    for (int w = 700; w >= 500; w -= 20) {
        view->resize(w, w * 3 / 4);
        view->repaint();
        QTest::qWait(1);
    }
    ASSERT_TRUE(WaitFor([&] { return view->Fresh(); }));
    EXPECT_EQ(view->width(), 500);
    ExpectLaidOutForNow();
}

TEST_F(MapViewJobTest, AZoomDuringAJobAnswersForTheZoomAndDropsTheJobsLayout) {
    view->resize(600, 450);
    view->repaint();
    ASSERT_FALSE(view->Fresh());
    view->ZoomTo(child);
    // Stretched tiles of the root would name other directories: the zoom is laid out here.
    const std::vector<MapTile>& tiles = view->Tiles();
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.front().node, child);
    EXPECT_TRUE(view->Fresh());
    QTest::qWait(100);  // the job ends; its layout of the root must not come back
    EXPECT_EQ(view->Tiles().front().node, child);
    ExpectLaidOutForNow();
}

TEST_F(MapViewJobTest, InputRightAfterAZoomWaitsForTheZoomsTilesWithoutALayoutHere) {
    const int here = view->LayoutsHere();
    const QPoint pos = ZoomIntoChild();
    ASSERT_NE(inner, MapTree::kNone);
    ASSERT_NE(inner, child);
    // The old tiles would name a directory of the root's layout: hover finds nothing meanwhile.
    EXPECT_EQ(view->DirectoryAt(pos), MapTree::kNone);
    EXPECT_TRUE(view->HoverText(pos).isEmpty());
    QTest::mouseClick(&*view, Qt::LeftButton, {}, pos);
    EXPECT_TRUE(view->Holding());
    EXPECT_EQ(view->Selected(), child);
    ASSERT_TRUE(WaitFor([&] { return !view->Holding(); }));
    EXPECT_EQ(view->Selected(), inner);
    EXPECT_TRUE(view->Fresh());
    EXPECT_EQ(view->LayoutsHere(), here);
}

TEST_F(MapViewJobTest, HeldInputKeepsItsOrderAcrossAZoomItMakesItself) {
    const int here = view->LayoutsHere();
    const QPoint pos = ZoomIntoChild();
    ASSERT_NE(inner, MapTree::kNone);
    ASSERT_FALSE(tree->Children(inner).empty());
    // A double click zooms into `inner` once the first zoom is laid out; the keys wait for the
    // second: Right picks inner's largest child, Return zooms into it.
    view->setFocus();
    QTest::mouseDClick(&*view, Qt::LeftButton, {}, pos);
    QTest::keyClick(&*view, Qt::Key_Right);
    QTest::keyClick(&*view, Qt::Key_Return);
    EXPECT_EQ(view->Top(), child);
    const MapTree::Node largest = tree->Children(inner).front();
    ASSERT_TRUE(WaitFor([&] { return !view->Holding(); }));
    EXPECT_EQ(view->Top(), largest);
    EXPECT_EQ(view->Selected(), largest);
    EXPECT_EQ(view->LayoutsHere(), here);
}

TEST_F(MapViewJobTest, ANewTreeWaitsForTheJobOnTheOldOne) {
    view->resize(640, 480);
    view->repaint();
    ASSERT_FALSE(view->Fresh());
    view->SetTree(nullptr, MapTree::kNone, MapTree::kNone);
    tree.reset();  // ASan sees a job still reading it
    dirs = DirList();
    QTest::qWait(50);
    EXPECT_TRUE(view->Tiles().empty());
}

}  // namespace
}  // namespace talvek
