// The map window fits the screen: it opens within the screen's free area and keeps its size
// while it zooms through directories with long names. Also run under a window manager at
// twice the scale (map_wm.sh), where the frame and the scaling are real.

#include "tests/actions/scratch.h"
#include "tests/support/qt/window_waits.h"
#include "tests/ui/window_fixture.h"
#include "ui/form1.h"
#include "ui/map_breadcrumb.h"
#include "ui/map_view.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <string>

namespace talvek {
namespace {

using test::WaitFor;

TEST(MapOnScreen, OpensWithinTheScreenAndNeverGrowsByItself) {
    test::Scratch s;
    // Eight levels of long names: a breadcrumb of their whole names is wider than any screen.
    std::string deep;
    for (char c = 'a'; c < 'i'; ++c) deep += std::string(60, c) + "/";
    s.File(deep + "f", std::string(5000, 'f'));
    s.File("side/g", std::string(3000, 'g'));
    ui::TForm1 form;
    form.SetThreads(1);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kWindowStateWaitMs));
    test::StartScan(form, s.root().substr(0, s.root().size() - 1));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() > 0; }));
    QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
    ui::MapWindow* map = form.Map();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map, test::kWindowStateWaitMs));
    ASSERT_TRUE(WaitFor([&] { return map->Tree() != nullptr; }));
    const QRect free = map->screen()->availableGeometry();
    // The frame a window manager puts around the window is there once it is exposed.
    ASSERT_TRUE(
        WaitFor([&] { return free.contains(map->frameGeometry()); }, test::kWindowStateWaitMs))
        << map->frameGeometry().width() << "x" << map->frameGeometry().height() << " on "
        << free.width() << "x" << free.height();
    const QSize opened = map->size();

    // Down to the deepest directory, by Enter on the largest child each time, and back up.
    const MapTree& tree = *map->Tree();
    map->View()->setFocus();
    MapTree::Node n = tree.Root();
    for (int level = 0; level < 8; ++level) {
        n = tree.Children(n).front();
        map->View()->ZoomTo(n);
        QTest::qWait(0);
        EXPECT_EQ(map->size(), opened) << level;
        EXPECT_LE(map->minimumSizeHint().width(), free.width()) << level;
    }
    EXPECT_EQ(map->Breadcrumb()->Chain().size(), 9u);
    // Every name is still there, whole, to read as the button's tooltip.
    const auto buttons = map->Breadcrumb()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 9);
    EXPECT_EQ(buttons.back()->toolTip(), QString(60, 'h'));
    EXPECT_LE(buttons.back()->geometry().right(), map->Breadcrumb()->width());
    test::Screenshot("map-deep-zoom");
    buttons.front()->click();
    QTest::qWait(0);
    EXPECT_EQ(map->View()->Top(), tree.Root());
    EXPECT_EQ(map->size(), opened);
}

}  // namespace
}  // namespace talvek
