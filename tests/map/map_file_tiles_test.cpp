// Files on the map window (offscreen), on a scanned tree: file tiles in a large files tile and
// none in a small one, their hover and right click, the listings on workers, an opened save's
// kept files only, a directory gone since the scan, the file colours by mode.

#include "ui/map_file_tiles.h"
#include "results/dir_file_rows.h"
#include "results/treemap_text.h"
#include "scan/scan_state.h"
#include "store/open_scan.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/colour_mode_menu.h"
#include "ui/file_menu.h"
#include "ui/form1.h"
#include "ui/map_colours.h"
#include "ui/map_view.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::WaitFor;

class MapFileTilesTest : public ::testing::Test {
  protected:
    // r/big/ holds nothing but files: three large ones and many small ones; r/gone/ one large
    // file, r/small/ one small; r/deep/ files beside a subdirectory.
    void SetUp() override {
        s.File("big/a.iso", std::string(600000, 'a'));
        s.File("big/b.txt", std::string(300000, 'b'));
        s.File("big/c.bin", std::string(150000, 'c'));
        for (int i = 0; i < 30; ++i) s.File("big/s" + std::to_string(i), std::string(20, 's'));
        s.File("gone/x.dat", std::string(400000, 'x'));
        s.File("small/s.txt", std::string(2500, 's'));
        s.File("deep/d.png", std::string(250000, 'd'));
        s.File("deep/sub/e.txt", std::string(120000, 'e'));
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(test::ScanToRows(form, s.root().substr(0, s.root().size() - 1)));
        map = test::OpenMap(form, QSize(900, 600));
        ASSERT_NE(map, nullptr);
        view = map->View();
        tiles = map->FileTiles();
    }
    void TearDown() override {
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }
    MapTree::Node Node(const std::string& rel) const { return map->Tree()->FindPath(s / rel); }
    // Until the view shows a fresh layout and every holder of it is listed.
    bool Settled() {
        view->repaint();
        if (!view->Fresh() || tiles->Listing()) return false;
        QApplication::processEvents();
        return !tiles->Listing();
    }
    // The centre of each file tile of `rel`, by the file's full path.
    std::map<std::string, QPoint> FilePoints(const std::string& rel) {
        std::map<std::string, QPoint> out;
        for (const QRect& r : view->FileRects(Node(rel))) {
            const ui::MapView::FileHit hit = view->FileAt(r.center());
            if (hit.files) out[view->FilePath(hit)] = r.center();
        }
        return out;
    }

    test::Scratch s;
    test::ModalAnswers answers;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    ui::MapView* view = nullptr;
    ui::MapFileTiles* tiles = nullptr;
};

TEST_F(MapFileTilesTest, ALargeFilesTileShowsItsLargestFilesOnWorkersAndASmallOneNone) {
    ASSERT_TRUE(WaitFor([&] { return Settled() && FilePoints("big/").size() == 3; }));
    const std::vector<MapTree::Node> holders = view->FileHolderNodes();
    const auto holds = [&](const std::string& rel) {
        return std::find(holders.begin(), holders.end(), Node(rel)) != holders.end();
    };
    EXPECT_TRUE(holds("big/"));   // all files: its own tile
    EXPECT_TRUE(holds("deep/"));  // its files tile beside sub/
    EXPECT_FALSE(holds("small/"));
    EXPECT_TRUE(view->FileRects(Node("small/")).empty());
    // The three large files each, the small ones as one more tile; deep/'s one file and a rest
    // of nothing: one tile.
    EXPECT_EQ(view->FileRects(Node("big/")).size(), 4U);
    EXPECT_EQ(FilePoints("big/").begin()->first, s / "big/a.iso");
    EXPECT_EQ(FilePoints("deep/").size(), 1U);
    EXPECT_GE(tiles->Listed(), 3);
    EXPECT_EQ(tiles->ListedHere(), 0);
}

TEST_F(MapFileTilesTest, AFileTileIsHitForItsNameSizeAndFileMenu) {
    ASSERT_TRUE(WaitFor([&] { return Settled() && FilePoints("big/").size() == 3; }));
    const int64_t total = map->Tree()->TreeSize(map->Tree()->Root());
    const std::map<std::string, QPoint> points = FilePoints("big/");
    const std::pair<std::string, int64_t> want[] = {
        {"big/a.iso", 600000}, {"big/b.txt", 300000}, {"big/c.bin", 150000}};
    for (const auto& [rel, size] : want) {
        SCOPED_TRACE(rel);
        ASSERT_TRUE(points.contains(s / rel));
        const QPoint at = points.at(s / rel);
        EXPECT_EQ(view->HoverText(at).toStdString(), MapFileHoverText(s / rel, size, total));
        EXPECT_EQ(view->DirectoryAt(at), Node("big/"));
    }
    // The rest of the files: the directory's own hover.
    for (const QRect& r : view->FileRects(Node("big/"))) {
        if (view->FileAt(r.center()).files) continue;
        EXPECT_TRUE(
            view->HoverText(r.center()).startsWith(QString::fromStdString(s / "big/") + "\n"));
    }
    // A right click: the map's file menu for that file; Copy Path puts its path on the clipboard.
    answers.Menu(test::ModalAnswers::Pick(map->FileContext()->CopyPathItem()));
    QTest::mouseClick(view, Qt::RightButton, {}, points.at(s / "big/b.txt"));
    ASSERT_TRUE(WaitFor([&] { return answers.Done(); }));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text().toStdString(), s / "big/b.txt");
    EXPECT_EQ(view->Selected(), Node("big/"));
}

TEST_F(MapFileTilesTest, ADirectoryGoneSinceTheScanKeepsItsPlainTile) {
    ASSERT_TRUE(WaitFor([&] { return Settled() && FilePoints("big/").size() == 3; }));
    // Listed already: a rebuilt tree lists again, and finds it gone.
    std::filesystem::remove_all(s / "gone");
    map->WorkStarted();
    map->WorkFinished();
    ASSERT_TRUE(
        WaitFor([&] { return map->Tree() && Settled() && FilePoints("big/").size() == 3; }));
    const std::vector<MapTree::Node> holders = view->FileHolderNodes();
    ASSERT_NE(std::find(holders.begin(), holders.end(), Node("gone/")), holders.end());
    EXPECT_TRUE(view->FileRects(Node("gone/")).empty());
    const QRect plain = view->TileRect(Node("gone/"));
    EXPECT_TRUE(view->HoverText(plain.center()).startsWith(QString::fromStdString(s / "gone/")));
    EXPECT_EQ(tiles->ListedHere(), 0);
}

// A new layout stops the listing under way (its files never show) and drops the lists it no
// longer shows; the lists it still shows are kept, not read again.
TEST_F(MapFileTilesTest, ANewLayoutStopsTheListingUnderWayAndDropsWhatItNoLongerShows) {
    ASSERT_TRUE(WaitFor([&] { return Settled() && FilePoints("big/").size() == 3; }));
    std::atomic<bool> holding = false;
    std::atomic<bool> stopped = false;
    std::atomic<int> calls = 0;
    const std::string held = s / "gone/";
    tiles->SetLister([&](const DirScope& scope, const std::atomic<bool>& stop) {
        ++calls;
        if (scope.path != held || holding.exchange(true)) return ListDirFiles(scope, stop);
        stop.wait(false);
        stopped = true;
        DirFiles stale;
        AddFile(stale, "stale", 400000, 400000, 0);
        return stale;
    });
    tiles->SetScan(&form.State(), false);  // everything listed again, gone/ held
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    view->ZoomTo(Node("deep/"));
    ASSERT_TRUE(WaitFor([&] { return Settled() && !FilePoints("deep/").empty(); }));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(view->Lists().count(Node("big/")), 0U);
    EXPECT_EQ(view->Lists().count(Node("gone/")), 0U);
    // Back to the whole scan: gone/ listed anew, its own file shown, never the stopped one's.
    const int before = calls;
    view->ZoomTo(map->Tree()->Root());
    ASSERT_TRUE(WaitFor([&] { return Settled() && FilePoints("gone/").size() == 1; }));
    EXPECT_EQ(FilePoints("gone/").begin()->first, s / "gone/x.dat");
    EXPECT_GT(calls, before);
    // A layout of the same zoom keeps its lists.
    const int again = calls;
    map->resize(map->width() + 8, map->height());
    ASSERT_TRUE(
        WaitFor([&] { return view->width() > 0 && Settled() && FilePoints("big/").size() == 3; }));
    EXPECT_EQ(calls, again);
    tiles->WaitIdle();
    EXPECT_EQ(tiles->ListedHere(), 0);
}

// A file tile's colour: one neutral colour by folder, its kind's colour by kind, outlined with
// its kind's legend entry.
TEST_F(MapFileTilesTest, FileTilesTakeTheirModesFileColour) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        if (mode == 1) {
            map->activateWindow();
            view->setFocus();
            const auto* was = view->Mode().get();
            QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
            ASSERT_TRUE(WaitFor([&] { return view->Mode().get() != was && Settled(); }));
        }
        ASSERT_TRUE(WaitFor([&] { return Settled() && FilePoints("big/").size() == 3; }));
        const QImage shown = view->grab().toImage();
        for (const QRect& r : view->FileRects(Node("big/"))) {
            const ui::MapView::FileHit hit = view->FileAt(r.center());
            if (!hit.files) continue;
            const DirFile& f = hit.files->files[hit.file];
            const QRgb want = mode == 0 ? ui::NeutralFileColour()
                                        : view->Mode()->FileColour(DirFiles::Kind(f), f.mtime, 0);
            // Off the name at its top and the line at its right and bottom.
            EXPECT_EQ(shown.pixel(r.right() - 3, r.bottom() - 3), want) << view->FilePath(hit);
        }
    }
    // A legend entry chosen outlines the files of its kind too, and only those.
    const std::map<std::string, QPoint> points = FilePoints("big/");
    view->SetOutline(view->Mode()->FileGroup(".iso", 0));
    const std::vector<QRectF> isos = view->OutlinedFiles();
    ASSERT_EQ(isos.size(), 1U);
    EXPECT_TRUE(isos[0].contains(points.at(s / "big/a.iso")));
    view->SetOutline(view->Mode()->FileGroup(".txt", 0));
    const std::vector<QRectF> texts = view->OutlinedFiles();
    EXPECT_FALSE(texts.empty());
    for (const QRectF& r : texts) {
        const ui::MapView::FileHit hit = view->FileAt(r.center().toPoint());
        ASSERT_NE(hit.files, nullptr);
        EXPECT_EQ(DirFiles::Kind(hit.files->files[hit.file]), ".txt");
    }
}

// A save holds only its kept largest files: they show, the rest is one tile, the disk is not read.
TEST_F(MapFileTilesTest, AnOpenedSaveShowsOnlyItsKeptFiles) {
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    ASSERT_EQ(test::CliSave(s.root(), file), "");
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    ASSERT_TRUE(header.files);
    // As a save that kept only its 2 largest files: big/a.iso and gone/x.dat.
    auto two = std::make_shared<FileTally>(header.files->start(), 2);
    for (const KeptFile& f : header.files->largest().Sorted()) two->Keep(f);
    header.files = two;
    std::filesystem::remove_all(s / "big");  // never read
    const int listed = tiles->Listed();
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() && Settled(); }));
    ASSERT_TRUE(WaitFor([&] { return FilePoints("big/").size() == 1; }));
    EXPECT_EQ(FilePoints("big/").begin()->first, s / "big/a.iso");
    EXPECT_EQ(view->FileRects(Node("big/")).size(), 2U);  // and the rest
    EXPECT_EQ(FilePoints("gone/").size(), 1U);
    EXPECT_TRUE(view->FileRects(Node("deep/")).empty());  // none of its files kept
    EXPECT_EQ(tiles->Listed(), listed);
}

}  // namespace
}  // namespace talvek
