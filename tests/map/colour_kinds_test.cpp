// Colour by kind and by age on the real windows (offscreen): View's entries from the keys, each
// tile's class against the engine's mains, the legend's entries, a legend choice outlining
// exactly its tiles and clearing, an opened save that holds no kinds, and one that does.

#include "platform/output.h"
#include "results/tree_kinds.h"
#include "scan/scan_state.h"
#include "store/open_scan.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/colour_mode_menu.h"
#include "ui/form1.h"
#include "ui/map_legend.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/open_saved.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::Scratch;
using test::WaitFor;

// Scans a small scratch tree with known file sizes, opens the map on it and drives the real
// widgets by keys and clicks. Each test changes mode through Choose, which waits for the new
// picture, and then reads tiles, groups and outline from the view. A group is an index into the
// legend's classes, with -1 for none, so tiles, legend rows and WantGroups compare directly. Two
// tests then replace the live scan with a save and read map->Tree() anew, since the tree shown is
// no longer the first one.
class ColourKindsTest : public ::testing::Test {
  protected:
    // The sizes decide the expected kinds, so a change here can move a directory to another class.
    // An ASSERT that fails in SetUp keeps the test body from running, so the tests use map and
    // view without checking them.
    void SetUp() override {
        s.File("photos/a.jpg", std::string(50000, 'j'));
        s.File("photos/b.JPG", std::string(30000, 'j'));
        s.File("photos/list.txt", std::string(900, 't'));
        s.File("photos/raw/c.nef", std::string(20000, 'n'));
        s.File("films/x.mkv", std::string(90000, 'm'));
        s.File("films/sub/y.srt", std::string(700, 's'));
        s.File("code/main.c", std::string(4000, 'c'));
        s.File("code/main.o", std::string(6000, 'o'));
        s.File("code/README", std::string(500, 'r'));
        s.Dir("empty");
        form.SetThreads(2);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The scan is given the root without its last character, the closing slash.
        ASSERT_TRUE(test::ScanToRows(form, s.root().substr(0, s.root().size() - 1)));
        map = test::OpenMap(form, QSize(900, 600));
        ASSERT_NE(map, nullptr);
        view = map->View();
    }
    // No test here queues an answer, so a modal question that comes up at all fails the test and
    // its text is printed.
    void TearDown() override {
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }
    // Chooses a mode by its shortcut, as a user would, and waits for its picture (the mode is
    // built on another thread).
    void Choose(int key) {
        map->activateWindow();
        view->setFocus();
        // Taken before the key press, because the wait below recognises the new mode by its
        // different address. A key that left the same mode object in place would run into the
        // timeout.
        const auto* was = view->Mode().get();
        QTest::keyClick(view, static_cast<Qt::Key>(key), Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] {
            // Each poll paints at once, so the wait does not depend on the window system asking
            // for a repaint.
            view->repaint();
            return view->Mode().get() != was && view->Fresh();
        }));
    }
    // The legend group each directory should be in: its subtree's class among the legend's.
    std::vector<int> WantGroups(bool ages) {
        // Computes the expectation from the scan's own data, not from the view. It dereferences
        // DirMains and Files, so it can only be called while the live scan's are in place.
        const ScanState& state = form.State();
        const MapTree& tree = *map->Tree();
        // One slot per node number, from 0 to Records() inclusive, so a tile's node indexes it
        // directly. What stays -1 belongs to no class.
        std::vector<int> want(tree.Records() + 1, -1);
        if (ages) {
            const std::vector<uint8_t> a = SubtreeAges(tree, *state.DirMains);
            // An age is already the legend's index; only the mark for no age has to become -1.
            for (size_t n = 0; n < want.size(); ++n) want[n] = a[n] == kNoAge ? -1 : a[n];
            return want;
        }
        const std::vector<uint16_t> k = SubtreeKinds(tree, *state.DirMains);
        const std::vector<LegendClass> classes = KindClasses(*state.Files);
        // The class with an empty kind takes whatever has no class of its own. There is no break,
        // so the order of classes does not matter: for ".nef" in {"", ".nef"}, class 0 is taken
        // first and then overwritten by 1; in {".nef", ""}, class 0 stays because want is no
        // longer negative.
        for (size_t n = 0; n < want.size(); ++n) {
            if (k[n] == kNoKindNumber) continue;
            const std::string name(state.DirMains->Name(k[n]));
            for (size_t c = 0; c < classes.size(); ++c)
                if (classes[c].kind == name || (classes[c].kind.empty() && want[n] < 0))
                    want[n] = static_cast<int>(c);
        }
        return want;
    }

    Scratch s;
    test::ModalAnswers answers;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    ui::MapView* view = nullptr;
};

TEST_F(ColourKindsTest, KindAndAgeTilesAreTheirSubtreesClassesWithALegend) {
    EXPECT_FALSE(map->Legend()->isVisible());  // by folder: no legend
    for (const bool ages : {false, true}) {
        SCOPED_TRACE(ages ? "age" : "kind");
        Choose(ages ? Qt::Key_3 : Qt::Key_2);
        // Entries count from 0 while the keys count from 1: Ctrl+2 is entry 1 and Ctrl+3 is entry
        // 2.
        EXPECT_TRUE(map->ColourModes()->Entry(ages ? 2 : 1)->isChecked());
        const ui::ColourMode& mode = *view->Mode();
        EXPECT_TRUE(mode.Missing().isEmpty());
        const std::vector<int> want = WantGroups(ages);
        const MapTree& tree = *map->Tree();
        size_t checked = 0;
        for (const MapTile& t : view->Tiles()) {
            // WantGroups speaks for whole subtrees, so only directory tiles can be held against
            // it.
            if (t.kind != MapTile::Directory) continue;
            EXPECT_EQ(mode.Group(tree, t), want[t.node]) << tree.PathText(t.node);
            ++checked;
        }
        // Six of the seven directories hold bytes, counting the root. The floor keeps the loop
        // from passing with few or no tiles compared.
        EXPECT_GE(checked, 6U);
        EXPECT_TRUE(map->Legend()->isVisible());
        const std::vector<LegendClass> classes =
            ages ? AgeClasses(*form.State().Files) : KindClasses(*form.State().Files);
        QListWidget* list = map->Legend()->List();
        ASSERT_EQ(list->count(), static_cast<int>(classes.size()));
        // Rows must stand in class order, since a row's number is used as its group.
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->text().toStdString(), classes[static_cast<size_t>(i)].label);
    }
    // The photos hold .jpg mostly: the map says so where a user looks.
    Choose(Qt::Key_2);
    const MapTree& tree = *map->Tree();
    // The subtree holds 50000 and 30000 bytes of jpg against 20000 of .nef and 900 of .txt.
    const int photos = TileOf(view->Tiles(), tree.FindPath(s / "photos/"));
    ASSERT_GE(photos, 0);
    const std::vector<LegendClass> classes = KindClasses(*form.State().Files);
    const int group = view->Mode()->Group(tree, view->Tiles()[static_cast<size_t>(photos)]);
    ASSERT_GE(group, 0);
    EXPECT_EQ(classes[static_cast<size_t>(group)].kind, ".jpg");
}

TEST_F(ColourKindsTest, ALegendEntryOutlinesExactlyItsTilesUntilClearedByClickOrEscape) {
    Choose(Qt::Key_2);
    ui::MapLegend* legend = map->Legend();
    QListWidget* list = legend->List();
    const MapTree& tree = *map->Tree();
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        const QRect at = list->visualItemRect(list->item(row));
        // Every round clicks a row other than the one chosen before, so each click chooses and
        // none clears.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_EQ(view->Outline(), legend->ChosenGroup());
        std::vector<int> want;
        const std::vector<MapTile>& tiles = view->Tiles();
        for (size_t i = 0; i < tiles.size(); ++i)
            if (view->Mode()->Group(tree, tiles[i]) == view->Outline())
                want.push_back(static_cast<int>(i));
        // Compared as vectors, so the view must list the outlined tiles in ascending order,
        // without duplicates.
        EXPECT_EQ(view->OutlinedTiles(), want);
    }
    // The .jpg entry outlines the photos.
    const auto jpg = list->findItems(QStringLiteral(".jpg "), Qt::MatchStartsWith);
    // MatchStartsWith ignores case unless told otherwise, so a separate .JPG entry would be found
    // too and make two.
    ASSERT_EQ(jpg.size(), 1);
    // The loop left the last row chosen. This click outlines .jpg only as long as .jpg is not that
    // last row, as a second click on a chosen entry clears it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(jpg[0]).center());
    const int photos = TileOf(view->Tiles(), tree.FindPath(s / "photos/"));
    const std::vector<int>& outlined = view->OutlinedTiles();
    EXPECT_NE(std::find(outlined.begin(), outlined.end(), photos), outlined.end());
    // A click on the chosen entry clears; so does Escape, on the legend or on the map.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(jpg[0]).center());
    EXPECT_EQ(view->Outline(), -1);
    EXPECT_TRUE(view->OutlinedTiles().empty());
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(view->Outline(), 1);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(view->Outline(), -1);
    // Escape cleared the choice but row 1 is still the current one, so Return chooses it again.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(view->Outline(), 1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(view->Outline(), -1);
    // Escape on the map must clear the legend's choice as well, or the two would disagree about
    // what is outlined.
    EXPECT_EQ(legend->ChosenGroup(), -1);
    // Another mode starts with no outline.
    QTest::keyClick(list, Qt::Key_Space);
    // Row 1 was chosen just before, so the -1 below comes from the change of mode.
    Choose(Qt::Key_3);
    EXPECT_EQ(view->Outline(), -1);
}

TEST_F(ColourKindsTest, AnOpenedSaveWithoutKindsSaysTheModesNeedThem) {
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    ASSERT_EQ(test::CliSave(s.root(), file), "");
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    header.files.reset();  // a save made without the tally's sections
    // The live scan from SetUp did have kinds, so the -1 groups below also show that the map does
    // not go on using them.
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    for (const int key : {Qt::Key_2, Qt::Key_3}) {
        Choose(key);
        EXPECT_FALSE(view->Mode()->Missing().isEmpty());
        EXPECT_TRUE(map->Legend()->Note()->isVisible());
        EXPECT_TRUE(map->Legend()->Note()->text().contains("needs the files' kinds and ages"));
        EXPECT_FALSE(map->Legend()->List()->isVisible());
        for (const MapTile& t : view->Tiles()) EXPECT_EQ(view->Mode()->Group(*map->Tree(), t), -1);
    }
    Choose(Qt::Key_1);
    EXPECT_FALSE(map->Legend()->isVisible());
}

// The window's save keeps every directory's main kind and age: opened by the window, its map
// colours each directory as the live scan's did.
TEST_F(ColourKindsTest, ASavedScanColoursByKindAndAgeAsTheLiveScanDid) {
    // Keyed by path, so that the groups of two different trees can be compared without relying on
    // equal node numbers.
    auto groups = [this](int key) {
        Choose(key);
        EXPECT_TRUE(view->Mode()->Missing().isEmpty());
        std::map<std::string, int> out;
        for (const MapTile& t : view->Tiles())
            if (t.kind == MapTile::Directory)
                out[map->Tree()->PathText(t.node)] = view->Mode()->Group(*map->Tree(), t);
        return out;
    };
    const auto kinds = groups(Qt::Key_2), ages = groups(Qt::Key_3);
    // Two empty maps would be equal as well, so the comparison at the end needs a minimum here.
    ASSERT_GE(kinds.size(), 6U);
    QTemporaryDir io;
    const std::string file = io.filePath(QStringLiteral("s.tvk")).toStdString();
    int code = 0;
    const auto out = platform::OpenOutput(file, code);
    ASSERT_TRUE(out);
    ASSERT_EQ(store::WriteSave(form.ShownHeader(), form.State().Dirs, *out), "");
    // The output has to be committed before the file is opened again by its path.
    ASSERT_EQ(out->Commit(), 0);
    form.State().DirMains.reset();  // nothing left of the live scan's
    ASSERT_EQ(ui::OpenSavedFile(form, file), "");
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    // Each key from here on differs from the one before it, so Choose has a new mode to wait for
    // every time.
    Choose(Qt::Key_1);
    EXPECT_EQ(groups(Qt::Key_2), kinds);
    EXPECT_EQ(groups(Qt::Key_3), ages);
}

}  // namespace
}  // namespace talvek
