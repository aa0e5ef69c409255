// The Kinds and Ages tabs of a selected directory on the real map window (offscreen): the
// engine's walk of its subtree (the scan's own tally for the root), its progress while it runs,
// a selection elsewhere stopping it, the tally kept until a rescan, and a save's directories,
// which show the whole scan's figures and never walk this machine's disk (and say so when the
// saved scan had been rescanned).

#include "platform/output.h"
#include "results/tally_rows.h"
#include "scan/subtree_tally.h"
#include "store/open_scan.h"
#include "tests/map/details_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/map_view.h"
#include "ui/open_saved.h"
#include "ui/subtree_tally_job.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::WaitFor;
using ui::DetailsTabs;
using ui::SubtreeTallies;

class SubtreeTabsTest : public test::DetailsTabsTest {
  protected:
    void SetUp() override {
        test::DetailsTabsTest::SetUp();
        if (HasFatalFailure()) return;
        tallies = tabs->Tallies();
        tallies->SetWalker([this](const SubtreeScope& scope, WalkProgress& progress,
                                  const std::atomic<bool>& stop) {
            const bool window = QThread::currentThread() == QApplication::instance()->thread();
            (window ? onWindow : walks)++;
            if (scope.dir.path == held) {
                progress.dirs = 3;
                progress.files = 5;
                progress.bytes = 4096;
                holding = true;
                stop.wait(false);
                stopped = true;
            }
            return TallySubtree(scope, 2, progress, stop);
        });
    }
    MapTree::Node Node(const std::string& rel) { return map->Tree()->FindPath(s / rel); }
    void Select(const std::string& rel) {
        ASSERT_NE(Node(rel), MapTree::kNone) << rel;
        map->View()->Select(Node(rel));
    }
    // The engine's own walk of the subtree, as a reference.
    SubtreeTally Engine(const std::string& rel) {
        WalkProgress progress;
        return TallySubtree(SubtreeScopeOf(form.State(), map->Tree()->Path(Node(rel))), 1, progress,
                            {});
    }
    bool Shown(const std::string& rel) {
        return tallies->Walking().empty() && tallies->Find(s / rel) != nullptr &&
               tabs->Kinds()->topLevelItemCount() > 0;
    }

    SubtreeTallies* tallies = nullptr;
    std::atomic<int> walks{0};
    std::atomic<int> onWindow{0};
    std::string held;
    std::atomic<bool> holding{false};
    std::atomic<bool> stopped{false};
};

TEST_F(SubtreeTabsTest, ASubtreesKindsAndAgesAreTheEnginesWalkOfIt) {
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    for (const char* rel : {"big/", "mid/", "big/inner/"}) {
        SCOPED_TRACE(rel);
        Select(rel);
        ASSERT_TRUE(WaitFor([&] { return Shown(rel); }));
        const SubtreeTally engine = Engine(rel);
        EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(engine.files)));
        EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(engine.files)));
        EXPECT_EQ(engine.files.Total().bytes, map->Tree()->TreeSize(Node(rel)));
        EXPECT_FALSE(tabs->KindsNote()->isVisible());
    }
    // big/ holds f and inner/g without a kind, disc.iso with one.
    Select("big/");
    EXPECT_EQ(Texts(tabs->Kinds()),
              (std::vector<std::vector<std::string>>{{"(none)", "2", "78.1 KB", "72.7 %"},
                                                     {".iso", "1", "29.3 KB", "27.3 %"}}));
    // The root shows the scan's own tally, walked by nobody; big/ was kept.
    Select("");
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(*form.State().Files)));
    EXPECT_EQ(walks, 3);
    EXPECT_EQ(onWindow, 0);
}

TEST_F(SubtreeTabsTest, TheWalkShowsItsProgressAndASelectionElsewhereStopsIt) {
    held = s / "big/";
    tabs->setCurrentIndex(DetailsTabs::kAges);
    Select("big/");
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    const std::string progress = SubtreeWalkingNote(held, 3, 5, 4096);
    ASSERT_TRUE(WaitFor([&] { return tabs->KindsNote()->text().toStdString() == progress; }));
    EXPECT_EQ(tabs->Ages()->topLevelItemCount(), 0);  // no figure before the walk's end
    Select("mid/");
    ASSERT_TRUE(WaitFor([&] { return Shown("mid/"); }));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(Engine("mid/").files)));
    // A stopped walk keeps nothing: big/ is walked again, in full this time.
    tallies->WaitIdle();
    EXPECT_EQ(tallies->Find(held), nullptr);
    held.clear();
    Select("big/");
    ASSERT_TRUE(WaitFor([&] { return Shown("big/"); }));
    EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(Engine("big/").files)));
    EXPECT_EQ(walks, 3);
    // Selecting the root stops a walk too.
    held = s / "mid/sub/";
    holding = false;
    stopped = false;
    Select("mid/sub/");
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    Select("");
    ASSERT_TRUE(WaitFor([&] { return stopped.load(); }));
    EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(*form.State().Files)));
}

TEST_F(SubtreeTabsTest, OnlyAShownTabWalksAndARescanDropsWhatWasKept) {
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    Select("big/");
    Select("mid/");
    EXPECT_EQ(walks, 0);
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    ASSERT_TRUE(WaitFor([&] { return Shown("mid/"); }));
    EXPECT_EQ(walks, 1);
    // A file more, and a rescan of mid/: the kept tally is no longer true and goes.
    s.File("mid/sub/new.iso", std::string(7000, 'n'));
    map->RescanNode(Node("mid/"));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() && Shown("mid/"); }));
    EXPECT_EQ(walks, 2);
    const SubtreeTally engine = Engine("mid/");
    EXPECT_EQ(engine.files.Total().files, 3);
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(engine.files)));
}

// The scan's tally is of its walk: once a rescan ran, the root's kinds and ages are walked again.
TEST_F(SubtreeTabsTest, AfterARescanTheRootIsWalkedAgain) {
    tabs->setCurrentIndex(DetailsTabs::kAges);
    Select("");
    EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(*form.State().Files)));
    EXPECT_EQ(walks, 0);
    s.File("mid/sub/new.iso", std::string(7000, 'n'));
    map->RescanNode(Node("mid/"));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() && Shown(""); }));
    EXPECT_EQ(walks, 1);
    const SubtreeTally engine = Engine("");
    EXPECT_EQ(engine.files.Total().files, 7);
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(engine.files)));
    EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(engine.files)));
    // A rescan of the root makes the scan's tally afresh: it is shown, walked by nobody more.
    map->RescanNode(Node(""));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    ASSERT_TRUE(form.State().Files->KindsAndAgesCurrent());
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(*form.State().Files)));
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(engine.files)));
    EXPECT_EQ(walks, 1);
}

TEST_F(SubtreeTabsTest, ASavesDirectoryShowsTheWholeScansFiguresWithoutAWalk) {
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    ASSERT_EQ(test::CliSave(s.root(), file), "");
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    ASSERT_TRUE(header.files);
    const FileTally saved = *header.files;
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    Select("big/");
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(saved)));
    EXPECT_EQ(tabs->KindsNote()->text().toStdString(), SavedSubtreeNote());
    Select("");
    EXPECT_FALSE(tabs->KindsNote()->isVisible());
    EXPECT_EQ(walks, 0);
}

// The window's save of a scan rescanned below its root keeps that its kinds and ages are of the
// walk: opened, the root's tabs say so, as the live scan's do by walking it again.
TEST_F(SubtreeTabsTest, ASaveMadeAfterARescanSaysItsKindsAreOfTheWalk) {
    s.File("mid/sub/new.iso", std::string(7000, 'n'));
    map->RescanNode(Node("mid/"));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    ASSERT_FALSE(form.State().Files->KindsAndAgesCurrent());
    const FileTally live = *form.State().Files;
    QTemporaryDir io;
    const std::string file = io.filePath(QStringLiteral("s.tvk")).toStdString();
    int code = 0;
    const auto out = platform::OpenOutput(file, code);
    ASSERT_TRUE(out);
    ASSERT_EQ(store::WriteSave(form.ShownHeader(), form.State().Dirs, *out), "");
    ASSERT_EQ(out->Commit(), 0);
    ASSERT_TRUE(WaitFor([&] { return tallies->Walking().empty(); }));
    const int walked = walks;
    ASSERT_EQ(ui::OpenSavedFile(form, file), "");
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    Select("");
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(live)));
    EXPECT_EQ(tabs->KindsNote()->text().toStdString(), RescannedSaveNote());
    EXPECT_TRUE(tabs->KindsNote()->isVisible());
    EXPECT_EQ(walks, walked);  // a save's figures, never this disk's
}

}  // namespace
}  // namespace talvek
