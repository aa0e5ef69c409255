// The map window on the real main window, on Qt's offscreen platform: selection and the list,
// zoom and the breadcrumb, keys, the right-click actions (with stand-in helpers), Rescan, and
// following the main window's scans.

#include "ui/map_window.h"
#include "scan/walk.h"
#include "store/open_scan.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/form1.h"
#include "ui/map_breadcrumb.h"
#include "ui/map_details.h"
#include "ui/map_file_tiles.h"
#include "ui/map_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace talvek {
namespace {

using test::ModalAnswers;
using test::Scratch;
using test::StandIns;
using test::WaitFor;

// Each test gets its own scratch tree, a scanned main window and an open map window. The tests
// drive them with real clicks and keys, then compare three views of the same sizes: the form's
// records, the list rows and the map's tree.
class MapWindowTest : public ::testing::Test {
  protected:
    // The files must exist before the scan, and the scan must be done before the map is opened.
    // The sizes add up to 3000 + 60000 + 20000 + 12000 + 4000 + 500 = 99500 bytes in seven
    // directories, the root and the empty one included; the figures expected in the tests follow
    // from these.
    void SetUp() override {
        s.File("r", std::string(3000, 'r'));
        s.File("big/f", std::string(60000, 'b'));
        s.File("big/inner/g", std::string(20000, 'g'));
        s.File("mid/m", std::string(12000, 'm'));
        s.File("mid/sub/x", std::string(4000, 'x'));
        s.File("small/y", std::string(500, 'y'));
        s.Dir("empty");
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::ClickBox(form.Controls().cb_show);  // every directory gets a row
        ASSERT_FALSE(form.Controls().cb_show->isChecked());
        Scan();
        QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
        ASSERT_NE(form.Map(), nullptr);
        map = form.Map();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        map->resize(800, 500);
        // The tests click on tile rectangles, so they need a layout first.
        ASSERT_TRUE(WaitFor([&] { return map->View()->Tiles().size() > 5; }));
    }
    // The event loop runs a little longer so that a menu or box opened late is still noticed
    // before the unexpected ones are checked.
    void TearDown() override {
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }

    // Returns once the form is idle and has rows. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void Scan() {
        const std::string typed = s.root().substr(0, s.root().size() - 1);
        test::StartScan(form, typed);
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() > 0; }));
    }
    const MapTree& Tree() { return *map->Tree(); }
    // Looks the path up in the map's present tree, so the tree must be there: wait for map->Tree()
    // after a scan before calling this.
    MapTree::Node Node(const std::string& rel) { return Tree().FindPath(s / rel); }
    // Despite its name this gives a point 4 pixels in from the tile's top left corner: a tile at
    // (100, 40) gives (104, 44). A directory without a tile fails the test but still yields a
    // point.
    QPoint Centre(const std::string& rel) {
        const QRect r = map->View()->TileRect(Node(rel));
        EXPECT_FALSE(r.isEmpty()) << rel;
        // In the label band at the top, which no child covers.
        return {r.x() + 4, r.y() + 4};
    }
    void Click(const std::string& rel, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(map->View(), b, {}, Centre(rel));
    }
    // The tree size in the form's own records. An empty directory gives 0 and one without a record
    // gives -1, so a test can wait for -1 to see a deleted directory disappear.
    int64_t RecordTree(const std::string& rel) {
        for (size_t i = 0; i < form.State().Dirs.size(); ++i)
            if (form.State().Dirs.path(i) == s / rel) return form.State().Dirs.at(i).dirsize;
        return -1;
    }
    // The space before the full path ties the match to the place where the path begins in the row,
    // so a row whose path merely ends the same way is not taken.
    std::optional<int> RowOf(const std::string& rel) {
        const auto& rows = form.Rows().AllRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].ends_with(" " + (s / rel))) return static_cast<int>(i);
        return std::nullopt;
    }
    // Clicks the directory's row in the list and answers its menu with Clear, then OK.
    void ClearFromList(const std::string& rel) {
        // Both answers are queued before the click that brings up the menu and then the question.
        answers.Menu(ModalAnswers::Pick(form.Controls().Clear1));
        answers.Box(ModalAnswers::Press(QMessageBox::Ok));
        const QModelIndex index = form.Rows().index(*RowOf(rel));
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // list box itself.
        QTest::mouseClick(form.Controls().ListBox1->viewport(), Qt::LeftButton, {},
                          form.Controls().ListBox1->visualRect(index).center());
        ASSERT_TRUE(answers.Done());
    }
    // The text must match exactly. An unknown item fails the test and gives null.
    QAction* Item(const char* text) {
        for (QAction* a : map->Menu()->actions())
            if (a->text() == QString::fromLatin1(text)) return a;
        ADD_FAILURE() << text;
        return nullptr;
    }

    // Members are destroyed from the last to the first, so the form is gone before the scratch
    // tree it scanned.
    Scratch s;
    ui::TForm1 form;
    // Not owned here: the window is a child of the form.
    ui::MapWindow* map = nullptr;
    ModalAnswers answers;
};

// No menu answer is queued in this test, so a menu opened by selecting the row would be reported
// in TearDown.
TEST_F(MapWindowTest, OpensOnceShowsTheScanAndClickSelectsTheListsRowWithoutItsMenu) {
    EXPECT_EQ(map->windowTitle(), "TALVEK Map");
    EXPECT_TRUE(map->isWindow());
    QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);  // raises the same window
    EXPECT_EQ(form.Map(), map);
    EXPECT_EQ(form.findChildren<ui::MapWindow*>().size(), 1);
    EXPECT_EQ(Tree().Records(), 7u);
    EXPECT_EQ(map->View()->Top(), Tree().Root());

    Click("big/");
    EXPECT_EQ(map->View()->Selected(), Node("big/"));
    EXPECT_EQ(form.SelectedRow(), RowOf("big/"));
    // 60000 + 20000 bytes are 80000, and 80000 / 1024 is 78.1.
    EXPECT_TRUE(map->Details()->Figures()->text().contains("Whole tree: 78.1 KB"));
    ASSERT_EQ(map->Details()->Largest()->topLevelItemCount(), 1);
    EXPECT_EQ(map->Details()->Largest()->topLevelItem(0)->text(0), "inner");

    // Files tiles select their directory; the hover tells the figures.
    const QString hover = map->View()->HoverText(Centre("big/inner/"));
    EXPECT_TRUE(
        hover.startsWith(QString::fromStdString(s / "big/inner/") + "\nFiles here: 19.5 KB"))
        << hover.toStdString();
    // The share is taken of the whole scan, not of the parent: 20000 of 99500 bytes is 20.1 %.
    EXPECT_TRUE(hover.endsWith("Share of the scan: 20.1 %")) << hover.toStdString();
    Click("mid/sub/");
    EXPECT_EQ(form.SelectedRow(), RowOf("mid/sub/"));
}

// Zooms in two levels and back out by key and by button, checking after each step that the view's
// top and the breadcrumb agree.
TEST_F(MapWindowTest, DoubleClickEnterBackspaceAndTheBreadcrumbZoom) {
    QTest::mouseDClick(map->View(), Qt::LeftButton, {}, Centre("mid/"));
    EXPECT_EQ(map->View()->Top(), Node("mid/"));
    EXPECT_EQ(map->Breadcrumb()->Chain(),
              (std::vector<MapTree::Node>{Tree().Root(), Node("mid/")}));
    // Only mid's tree is laid out now.
    for (const MapTile& t : map->View()->Tiles())
        EXPECT_TRUE(Tree().PathText(t.node).starts_with(s / "mid/"));
    map->View()->setFocus();
    QTest::keyClick(map->View(), Qt::Key_Right);  // from the zoomed top to its largest child
    EXPECT_EQ(map->View()->Selected(), Node("mid/sub/"));
    QTest::keyClick(map->View(), Qt::Key_Return);
    EXPECT_EQ(map->View()->Top(), Node("mid/sub/"));
    EXPECT_EQ(map->Breadcrumb()->Chain().size(), 3u);

    QTest::keyClick(map->View(), Qt::Key_Backspace);
    EXPECT_EQ(map->View()->Top(), Node("mid/"));
    EXPECT_EQ(map->View()->Selected(), Node("mid/sub/"));  // where the user came from
    // Fetched only after the zoom back out. Two buttons are left, for the root and mid, so the one
    // for mid/sub is gone, and the first leads to the root.
    auto buttons = map->Breadcrumb()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons.front()->click();
    EXPECT_EQ(map->View()->Top(), Tree().Root());
    QTest::keyClick(map->View(), Qt::Key_Backspace);  // nothing above the root
    EXPECT_EQ(map->View()->Top(), Tree().Root());
}

TEST_F(MapWindowTest, ArrowKeysMoveBetweenNeighbouringTiles) {
    map->View()->setFocus();
    Click("big/");
    const auto& tiles = map->View()->Tiles();
    // Each key starts from wherever the one before left the selection. A key with no neighbour on
    // its side may leave it unchanged.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
        const MapTree::Node before = map->View()->Selected();
        const QRect was = map->View()->TileRect(before);
        QTest::keyClick(map->View(), key);
        const MapTree::Node now = map->View()->Selected();
        // Stays among the root's children, and a move goes the way of the key.
        EXPECT_EQ(Tree().Parent(now), Tree().Root());
        if (now == before) continue;
        const QRect r = map->View()->TileRect(now);
        // The new tile is measured against the old one's centre, not its far edge, so some overlap
        // is allowed: from a tile spanning x 0 to 99, a move right must land on one starting at 49
        // or beyond.
        if (key == Qt::Key_Right) {
            EXPECT_GE(r.left(), was.center().x());
        }
        if (key == Qt::Key_Left) {
            EXPECT_LE(r.right(), was.center().x());
        }
        if (key == Qt::Key_Down) {
            EXPECT_GE(r.top(), was.center().y());
        }
        if (key == Qt::Key_Up) {
            EXPECT_LE(r.bottom(), was.center().y());
        }
    }
    EXPECT_GT(tiles.size(), 5u);
    // Some key moves off the largest tile: its neighbours are reachable.
    Click("big/");
    // The loop above would also pass if no key ever moved, so here at least one must. The flag
    // stays set even if Down returns to big/.
    bool moved = false;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        QTest::keyClick(map->View(), key);
        moved = moved || map->View()->Selected() != Node("big/");
    }
    EXPECT_TRUE(moved);
}

TEST_F(MapWindowTest, MenuActionsWorkOnTheChosenDirectoryAndClearAndDeleteRescan) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    StandIns bin;
    bin.Add("xdg-open");
    bin.Add("x-terminal-emulator");
    answers.Menu(ModalAnswers::Pick(Item("Explore")));
    Click("mid/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    // The file manager is expected to start in the test's own working directory with the path as
    // its argument, while the terminal below starts in the chosen directory and gets no argument.
    EXPECT_EQ(bin.Log("xdg-open"), (std::vector<std::string>{cwd, s / "mid/"}));
    answers.Menu(ModalAnswers::Pick(Item("Console")));
    Click("small/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(bin.Log("x-terminal-emulator"), std::vector<std::string>{s / "small"});

    // Clear: the same question; Cancel keeps the files and rescans nothing.
    test::BoxSeen seen;
    answers.Menu(ModalAnswers::Pick(Item("Clear")));
    answers.Box(ModalAnswers::Press(QMessageBox::Cancel), &seen);
    Click("mid/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text, "Do you want to CLEAR folder:" + QString::fromStdString(s / "mid/"));
    EXPECT_TRUE(s.Exists("mid/m"));
    // Still the full 99500 bytes, since Cancel removed nothing; later totals are counted down from
    // here.
    const int64_t total = form.State().TotalBytes;

    answers.Menu(ModalAnswers::Pick(Item("Clear")));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    Click("mid/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("mid/m"));
    EXPECT_TRUE(s.Exists("mid/sub/x"));
    // The total alone does not show that the rescan is over. The second wait is for the map's new
    // tree, which Tree() and Node() dereference.
    ASSERT_TRUE(WaitFor([&] { return form.State().TotalBytes == total - 12000; }));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    // Clear removes only the directory's own files: of mid's 16000 bytes the 12000 in m go and the
    // 4000 in sub stay.
    EXPECT_EQ(RecordTree("mid/"), 4000);
    EXPECT_EQ(RecordTree(""), total - 12000);
    EXPECT_EQ(Tree().TreeSize(Node("mid/")), 4000);
    // The list refreshed: mid's own files are gone.
    const std::string mid = form.Rows().Row(*RowOf("mid/"));
    // The first figure in a row is the directory's own size, padded with spaces that are skipped
    // here.
    EXPECT_TRUE(mid.substr(mid.find_first_not_of(' ')).starts_with("0 KB")) << mid;

    // Delete of an empty directory: gone from the records, the list and the map.
    answers.Menu(ModalAnswers::Pick(Item("Delete")));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    Click("small/", Qt::RightButton);  // not empty: the error box, nothing changes
    // Only this second answer fills `seen`, so it holds the error box's text and not the
    // question's.
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text,
              "Can't DELETE or Not EMPTY folder:" + QString::fromStdString(s / "small/"));
    // Removed behind the form's back: the records keep these 500 bytes until the Delete below
    // brings a rescan.
    std::remove((s / "small/y").c_str());
    answers.Menu(ModalAnswers::Pick(Item("Delete")));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    Click("small/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("small"));
    ASSERT_TRUE(WaitFor([&] { return RecordTree("small/") == -1 && !form.Busy() && map->Tree(); }));
    EXPECT_EQ(RowOf("small/"), std::nullopt);
    EXPECT_EQ(Node("small/"), MapTree::kNone);
    EXPECT_EQ(RecordTree(""), total - 12000 - 500);
    EXPECT_EQ(form.State().TotalBytes, total - 12000 - 500);
}

TEST_F(MapWindowTest, ClearFromTheListRescansWhetherTheMapIsShownOrNot) {
    const int64_t total = form.State().TotalBytes;
    ClearFromList("big/inner/");
    ASSERT_TRUE(WaitFor([&] { return form.State().TotalBytes == total - 20000; }));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    EXPECT_EQ(Tree().TreeSize(Node("big/")), 60000);

    // Closed, the map still sees the rescan the main window makes.
    map->close();
    s.File("big/new", std::string(100, 'n'));
    ClearFromList("big/");
    ASSERT_TRUE(
        WaitFor([&] { return !form.Busy() && form.State().TotalBytes == total - 20000 - 60000; }));
    EXPECT_EQ(RecordTree("big/"), 0);
}

TEST_F(MapWindowTest, RescanUpdatesTheRecordsTheListAndTheMap) {
    s.File("mid/sub/more", std::string(50 * 1024, 'z'));
    const int64_t total = form.State().TotalBytes;
    answers.Menu(ModalAnswers::Pick(map->RescanItem()));
    Click("mid/sub/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    EXPECT_EQ(form.State().TotalBytes, total + 50 * 1024);
    // The added 51200 bytes must reach the rescanned directory and each one above it, up to the
    // root.
    EXPECT_EQ(RecordTree("mid/sub/"), 4000 + 50 * 1024);
    EXPECT_EQ(RecordTree("mid/"), 16000 + 50 * 1024);
    EXPECT_EQ(Tree().TreeSize(Tree().Root()), total + 50 * 1024);
    const std::string row = form.Rows().Row(*RowOf("mid/sub/"));
    // 55200 bytes are 53.9 KB, and the list drops the fraction.
    EXPECT_TRUE(row.find(" 53 KB ") != std::string::npos) << row;
    // The rows are replaced, not added to.
    EXPECT_EQ(form.Rows().RowCount(), 7);
}

TEST_F(MapWindowTest, FollowsScansAndShowsNoFiguresWhileAWalkRuns) {
    Click("big/");
    // With no minimum time between yields even this short walk lets the timer below fire while it
    // runs.
    form.SetYieldInterval(std::chrono::milliseconds(0));
    s.File("big/later/h", std::string(7000, 'h'));
    // Both flags start false, so the test also fails if the timer fires outside the walk or not at
    // all.
    bool emptyDuringWalk = false;
    bool rescanQueued = false;
    // Runs in the walk's first yield.
    QTimer::singleShot(0, &form, [&] {
        emptyDuringWalk = form.Busy() && map->Tree() == nullptr && map->View()->Tiles().empty();
        // A rescan asked for meanwhile waits for the walk instead of nesting in it.
        form.RescanDir(0);  // the root's path
        rescanQueued = form.Busy();
    });
    Scan();
    EXPECT_TRUE(emptyDuringWalk);
    EXPECT_TRUE(rescanQueued);
    // Scan() may return before the queued rescan has run, so this waits until the form is idle and
    // the map has a tree again.
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    // The seven directories of the fixture and the new big/later.
    EXPECT_EQ(Tree().Records(), 8u);
    EXPECT_EQ(Tree().TreeSize(Tree().Root()), form.State().TotalBytes);
    // Node() finds big/ by its path in the new tree, so the selection must have been carried over
    // to that tree's node.
    EXPECT_EQ(map->View()->Selected(), Node("big/"));  // kept across the scan
}

TEST_F(MapWindowTest, ChoosingARowInTheListChoosesItsDirectoryOnTheMap) {
    auto* list = form.Controls().ListBox1;
    // A click on a row: its menu is left with Esc, and the map follows.
    answers.Menu(ModalAnswers::Escape());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(form.Rows().index(*RowOf("mid/"))).center());
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(map->View()->Selected(), Node("mid/"));
    EXPECT_TRUE(map->Details()->Figures()->text().contains("Whole tree: 15.6 KB"));

    // The keys, with the map zoomed elsewhere: it comes back up to show the row's directory.
    QTest::mouseDClick(map->View(), Qt::LeftButton, {}, Centre("big/"));
    ASSERT_EQ(map->View()->Top(), Node("big/"));
    ASSERT_EQ(form.SelectedRow(), RowOf("big/"));
    list->setFocus();
    for (int step = 0; step < 2; ++step) {
        answers.Menu(ModalAnswers::Escape());
        QTest::keyClick(list, step == 0 ? Qt::Key_End : Qt::Key_Up);
        ASSERT_TRUE(answers.Done());
        const std::string row = form.Rows().Row(*form.SelectedRow());
        const MapTree::Node want = Tree().FindPath(row.substr(row.find(s.root())));
        EXPECT_EQ(map->View()->Selected(), want) << row;
        EXPECT_EQ(map->View()->Top(), Tree().Root()) << row;
        // A directory of no bytes has no tile to show.
        if (Tree().TreeSize(want) > 0) {
            EXPECT_FALSE(map->View()->TileRect(want).isEmpty()) << row;
        }
    }
    EXPECT_EQ(map->View()->Top(), Tree().Root());
    test::Screenshot("map-follows-list");
}

TEST_F(MapWindowTest, DetailsColumnsSayWhatTheyHoldAndShowItWhole) {
    Click("");  // the root: every directory below is listed
    Click("big/");
    Click("mid/");
    QTreeWidget* list = map->Details()->Largest();
    QTreeWidgetItem* header = list->headerItem();
    ASSERT_EQ(header->columnCount(), 4);
    EXPECT_EQ(header->text(1), "Whole tree");
    EXPECT_EQ(header->text(2), "Files here");
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
    const QFontMetrics titles(list->header()->font());
    for (int c = 0; c < header->columnCount(); ++c) {
        const int width = list->header()->sectionSize(c);
        EXPECT_GT(width, titles.horizontalAdvance(header->text(c))) << c;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_GT(width, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(c)))
                << c << " " << i;
    }
    // Files here holds the bytes of the files directly in the subdirectory.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "3.91 KB");
}

TEST_F(MapWindowTest, TopLevelColoursStayWithTheirDirectoriesThroughZoomsAndRescans) {
    // The tiles' own colours: no files shown over them.
    map->FileTiles()->SetLister(
        [](const DirScope&, const std::atomic<bool>&) { return DirFiles(); });
    map->FileTiles()->SetScan(&form.State(), false);
    // The hue of a directory's tile below its label (of its files' tile when it has
    // subdirectories): its branch's colour.
    const auto hue = [&](const std::string& rel) {
        const auto& tiles = map->View()->Tiles();
        const QImage image = map->View()->grab().toImage();
        const MapTile* found = nullptr;
        for (const MapTile& t : tiles)
            if (t.node == Node(rel) && (found == nullptr || t.kind == MapTile::Files)) found = &t;
        if (found == nullptr) {
            ADD_FAILURE() << rel;
            return -10;
        }
        const QRect r =
            QRectF(found->rect.x, found->rect.y, found->rect.w, found->rect.h).toAlignedRect();
        return QColor(image.pixel(r.center().x(), r.bottom() - 3)).hslHue();
    };
    const auto near = [](int a, int b) { return std::abs(a - b) <= 3 || std::abs(a - b) >= 357; };
    const int big = hue("big/");
    const int mid = hue("mid/");
    const int sub = hue("mid/sub/");
    EXPECT_FALSE(near(big, mid));
    EXPECT_TRUE(near(sub, mid)) << sub << " " << mid;

    // Zoomed into mid, its largest subdirectory keeps mid's colour.
    map->View()->ZoomTo(Node("mid/"));
    EXPECT_TRUE(near(hue("mid/sub/"), mid)) << hue("mid/sub/") << " " << mid;
    map->View()->ZoomTo(Tree().Root());
    map->View()->Tiles();

    // A rescan that makes mid the largest directory leaves both colours where they were.
    s.File("mid/huge", std::string(200000, 'h'));
    answers.Menu(ModalAnswers::Pick(map->RescanItem()));
    Click("mid/", Qt::RightButton);
    ASSERT_TRUE(answers.Done());
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    ASSERT_EQ(Tree().Children(Tree().Root()).front(), Node("mid/"));
    EXPECT_TRUE(near(hue("mid/"), mid)) << hue("mid/") << " " << mid;
    EXPECT_TRUE(near(hue("big/"), big)) << hue("big/") << " " << big;

    // A new scan may number them afresh: mid, now the largest, takes the first colour.
    Scan();
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    EXPECT_TRUE(near(hue("mid/"), big)) << hue("mid/") << " " << big;
}

TEST_F(MapWindowTest, AStoppedOrIncompleteScanSaysItsFiguresAreLowerBounds) {
    for (int i = 0; i < 40; ++i) s.File("many/d" + std::to_string(i) + "/f", "f");
    form.SetYieldInterval(std::chrono::milliseconds(0));
    // STOP once the walk has recorded a few directories.
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!form.Busy() || form.State().Dirs.size() < 5) return;
        form.Button2Click();
        stopper.stop();
    });
    stopper.start();
    test::StartScan(form, s.root().substr(0, s.root().size() - 1));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    ASSERT_LT(Tree().Records(), 48u);
    EXPECT_EQ(map->windowTitle(), "TALVEK Map - scan stopped, sizes are lower bounds");
    const QString sentence =
        "The scan was stopped before it was through: every size shown is a "
        "lower bound.";
    EXPECT_TRUE(map->findChild<QLabel*>("MapStatus")->text().endsWith(sentence))
        << map->findChild<QLabel*>("MapStatus")->text().toStdString();
    EXPECT_TRUE(map->Details()->Caveat()->isVisible());
    EXPECT_EQ(map->Details()->Caveat()->text(), sentence);
    test::Screenshot("map-stopped");

    // A whole scan says nothing of the kind.
    Scan();
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    EXPECT_EQ(Tree().Records(), 48u);
    EXPECT_EQ(map->windowTitle(), "TALVEK Map");
    EXPECT_FALSE(map->Details()->Caveat()->isVisible());

    // An opened save whose walk could not read a directory (its protocol has the error line).
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    ASSERT_EQ(test::CliSave(s.root(), file), "");
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    header.lines.insert(header.lines.end() - 2, ErrorLine(13, s / "many/d7/"));
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    // After the opened file's name and its scan's date.
    EXPECT_TRUE(map->windowTitle().startsWith(QStringLiteral("TALVEK Map \u2014 ") + file +
                                              QStringLiteral(", scanned ")))
        << map->windowTitle().toStdString();
    EXPECT_TRUE(map->windowTitle().endsWith(" - incomplete scan, sizes are lower bounds"));
    EXPECT_EQ(map->Details()->Caveat()->text(),
              "1 directory could not be read: every size shown is a lower bound.");
}

}  // namespace
}  // namespace talvek
