// The Files tab on the real map window (offscreen): where its listings run, a selection that
// stops the one under way, the listing put off until the tab is shown, and a scan opened from
// a save, whose files come from the save and never from the disk.

#include "ui/files_tab.h"
#include "platform/platform.h"
#include "results/dir_file_rows.h"
#include "scan/dir_files.h"
#include "store/open_scan.h"
#include "tests/map/details_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/file_menu.h"
#include "ui/files_model.h"
#include "ui/map_view.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::WaitFor;
using ui::DetailsTabs;
using ui::FilesTab;

// A listing of files of these names, 7 bytes each.
DirFiles Listing(const std::vector<std::string>& names) {
    DirFiles list;
    for (const std::string& n : names) {
        DirFile& f = list.files.emplace_back();
        f.size = 7;
        f.nameAt = static_cast<uint32_t>(list.names.size());
        f.nameSize = static_cast<uint32_t>(n.size());
        list.names += n;
    }
    return list;
}

// Wraps a lister: counts the listings by thread, keeps the places asked for, and makes the
// listing of `held` wait until it is stopped (then it hands back a file that must never show).
class WatchedLister {
  public:
    FilesTab::Lister Wrap(FilesTab::Lister inner) {
        return
            [this, inner = std::move(inner)](const DirScope& place, const std::atomic<bool>& stop) {
                const bool window = QThread::currentThread() == QApplication::instance()->thread();
                (window ? onWindow : onWorkers)++;
                {
                    std::lock_guard lock(mutex_);
                    places_.push_back(place);
                }
                if (place.path == held) {
                    holding = true;
                    stop.wait(false);
                    stopped = true;
                    return Listing({"stale"});
                }
                return inner(place, stop);
            };
    }
    std::vector<DirScope> Places() const {
        std::lock_guard lock(mutex_);
        return places_;
    }

    std::atomic<int> onWindow{0};
    std::atomic<int> onWorkers{0};
    std::string held;
    std::atomic<bool> holding{false};
    std::atomic<bool> stopped{false};

  private:
    mutable std::mutex mutex_;
    std::vector<DirScope> places_;
};

// Each directory's listing is its path as the name of one file.
DirFiles NameOnly(const DirScope& place, const std::atomic<bool>&) { return Listing({place.path}); }

std::vector<std::string> Names(const FilesTab& tab) {
    std::vector<std::string> names;
    for (int row = 0; row < tab.Model()->rowCount(); ++row)
        names.emplace_back(tab.Model()->Name(row));
    return names;
}

class FilesTabTest : public test::DetailsTabsTest {
  protected:
    void SetUp() override {
        test::DetailsTabsTest::SetUp();
        if (HasFatalFailure()) return;
        files = tabs->Files();
    }
    void Select(const std::string& rel) {
        const MapTree::Node n = map->Tree()->FindPath(s / rel);
        ASSERT_NE(n, MapTree::kNone) << rel;
        map->View()->Select(n);
    }
    FilesTab* files = nullptr;
    WatchedLister watch;
};

// The rows are the engine's listing of the directory, read on a worker: each directory's own
// files, adding up to its record's root size, with the cells the rows' texts give.
TEST_F(FilesTabTest, TheRowsAreTheEnginesListingReadOnAWorker) {
    files->SetLister(watch.Wrap(FilesTab::ListShownDir));
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    struct Case {
        const char* dir;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"big/", {"f", "disc.iso"}}, {"", {"r"}}, {"empty/", {}}, {"mid/sub/", {"x.txt"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        Select(c.dir);
        ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Dir() == s / c.dir; }));
        EXPECT_EQ(Names(*files), c.names);
        const MapTree::Node n = map->Tree()->FindPath(s / c.dir);
        const DirFiles engine = ListDirFiles(DirScopeOf(form.State(), map->Tree()->Path(n)), {});
        ASSERT_EQ(files->Model()->rowCount(), static_cast<int>(engine.files.size()));
        EXPECT_EQ(engine.Total().bytes, map->Tree()->RootSize(n));
        for (int row = 0; row < files->Model()->rowCount(); ++row)
            for (int col = 0; col < kFileColumns; ++col)
                EXPECT_EQ(files->Model()->index(row, col).data().toString().toStdString(),
                          FileCell(engine, engine.files[static_cast<size_t>(row)],
                                   static_cast<FileColumn>(col), platform::IsoDateText));
        EXPECT_FALSE(files->Note()->isVisible());
    }
    // A click on a column's title sorts by it; the next listing comes in that order.
    Select("big/");
    ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Dir() == s / "big/"; }));
    files->List()->sortByColumn(static_cast<int>(FileColumn::Name), Qt::AscendingOrder);
    EXPECT_EQ(Names(*files), (std::vector<std::string>{"disc.iso", "f"}));
    s.File("mid/a.bin", "a");
    Select("mid/");
    ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Dir() == s / "mid/"; }));
    EXPECT_EQ(Names(*files), (std::vector<std::string>{"a.bin", "notes.txt"}));
    EXPECT_EQ(watch.onWindow, 0);
    EXPECT_EQ(watch.onWorkers, 7);  // the root once the tab was shown, then each selection
}

// A right click on a file opens the map's file menu for its full path, bytes kept.
TEST_F(FilesTabTest, AFilesMenuIsTheMapsFileMenuForItsPath) {
    s.File("mid/caf\xe9.txt", "c");  // a name that is not UTF-8
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    Select("mid/");
    ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Dir() == s / "mid/"; }));
    ASSERT_EQ(Names(*files), (std::vector<std::string>{"notes.txt", "caf\xe9.txt"}));
    answers.Menu(test::ModalAnswers::Pick(map->FileContext()->CopyPathItem()));
    QTreeView* list = files->List();
    const QPoint at = list->visualRect(files->Model()->index(1, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    ASSERT_TRUE(WaitFor([&] { return answers.Done(); }));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->urls().size(), 1);
    EXPECT_EQ(copied->urls()[0].toEncoded(),
              QUrl::fromLocalFile(QString::fromStdString(s.root())).toEncoded() + "mid/caf%E9.txt");
}

TEST_F(FilesTabTest, ASelectionStopsTheListingUnderWay) {
    watch.held = s / "big/";
    files->SetLister(watch.Wrap(NameOnly));
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    Select("big/");
    ASSERT_TRUE(WaitFor([&] { return watch.holding.load(); }));
    EXPECT_TRUE(files->Listing());
    EXPECT_TRUE(files->Note()->isVisible());  // says it is reading
    Select("mid/");
    ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Dir() == s / "mid/"; }));
    EXPECT_TRUE(watch.stopped);
    EXPECT_EQ(Names(*files), std::vector<std::string>{s / "mid/"});
    // The stopped listing's files never come, even once its worker is done.
    files->WaitIdle();
    QApplication::processEvents();
    EXPECT_EQ(Names(*files), std::vector<std::string>{s / "mid/"});
    EXPECT_EQ(watch.onWindow, 0);
    // Each listing is asked for below the scan's root, with its options.
    for (const DirScope& p : watch.Places()) {
        EXPECT_EQ(p.scanRoot, form.State().ScanRoot);
        EXPECT_FALSE(p.options.Any());
    }
}

TEST_F(FilesTabTest, ADirectoryIsReadOnlyOnceTheTabIsShown) {
    files->SetLister(watch.Wrap(NameOnly));
    tabs->setCurrentIndex(DetailsTabs::kSubdirectories);
    Select("big/");
    Select("mid/sub/");
    EXPECT_EQ(watch.onWorkers + watch.onWindow, 0);
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Model()->rowCount() > 0; }));
    EXPECT_EQ(Names(*files), std::vector<std::string>{s / "mid/sub/"});
    EXPECT_EQ(watch.onWorkers, 1);
    // Back and forth on one directory reads it once.
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    EXPECT_FALSE(files->Listing());
    EXPECT_EQ(watch.onWorkers, 1);
    EXPECT_EQ(watch.onWindow, 0);
}

TEST_F(FilesTabTest, AnErrorIsSaidAboveTheFilesReadBeforeIt) {
    files->SetLister([](const DirScope&, const std::atomic<bool>&) {
        DirFiles list = Listing({"read"});
        list.error = EACCES;
        return list;
    });
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    Select("mid/");
    ASSERT_TRUE(WaitFor([&] { return !files->Listing() && files->Dir() == s / "mid/"; }));
    EXPECT_EQ(files->Note()->text().toStdString(),
              s / "mid/" + " could not be read: " + std::strerror(EACCES) +
                  "; the files read before are shown.");
    EXPECT_EQ(Names(*files), std::vector<std::string>{"read"});
}

// A save's directories may be another machine's: their files are the save's kept ones.
TEST_F(FilesTabTest, AnOpenedSaveShowsItsKeptFilesAndNeverReadsTheDisk) {
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    ASSERT_EQ(test::CliSave(s.root(), file), "");
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    ASSERT_TRUE(header.files);
    // As a save that kept only the 3 largest files.
    auto three = std::make_shared<FileTally>(header.files->start(), 3);
    for (const KeptFile& f : header.files->largest().Sorted()) three->Keep(f);
    header.files = three;
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    files->SetLister(watch.Wrap(NameOnly));
    tabs->setCurrentIndex(DetailsTabs::kFiles);

    struct Case {
        const char* dir;
        std::vector<std::string> names;
    };
    // The save keeps big/f, big/disc.iso and big/inner/g, the three largest.
    const Case cases[] = {{"big/", {"f", "disc.iso"}}, {"big/inner/", {"g"}}, {"mid/", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        Select(c.dir);
        ASSERT_EQ(files->Dir(), s / c.dir);
        EXPECT_FALSE(files->Listing());
        EXPECT_EQ(Names(*files), c.names);
        EXPECT_EQ(files->Note()->text().toStdString(), KeptFilesNote(3, c.names.size()));
    }

    DirList again;
    store::SaveHeader h2;
    ASSERT_EQ(store::OpenScan(file.toStdString(), h2, again), "");
    h2.files.reset();  // a save made without its files
    form.ShowSavedScan(h2, std::move(again));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    Select("big/");
    EXPECT_EQ(files->Model()->rowCount(), 0);
    EXPECT_TRUE(files->Note()->text().startsWith("This save holds no files"));
    EXPECT_EQ(watch.onWorkers + watch.onWindow, 0);
}

}  // namespace
}  // namespace talvek
