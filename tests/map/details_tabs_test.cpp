// The map's details tabs on the real main window (offscreen): the scan's largest files, kinds
// and ages against the engine's tally, a file's click selecting its directory, the keys, and
// the errors of an opened save that holds no file sections.

#include "ui/details_tabs.h"
#include "platform/platform.h"
#include "results/tally_rows.h"
#include "scan/scan_state.h"
#include "scan/walk.h"
#include "store/open_scan.h"
#include "tests/map/details_fixture.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/form1.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/row_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <grp.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::DetailsTabsTest;
using test::WaitFor;
using ui::DetailsTabs;

TEST_F(DetailsTabsTest, FilesKindsAndAgesAreTheScansTally) {
    ASSERT_EQ(tabs->count(), 6);
    const QStringList titles = {"Subdirectories", "Files",         "Kinds",
                                "Ages",           "Largest files", "Errors (0)"};
    for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), titles[i]);
    const FileTally& tally = *form.State().Files;
    ASSERT_EQ(tally.largest().size(), 6u);

    std::vector<std::vector<std::string>> files;
    for (const FileRow& r : FileRows(tally, platform::IsoDateText, platform::kSeparator))
        files.push_back({r.size, r.modified, r.path});
    EXPECT_EQ(Texts(tabs->LargestFiles()), files);
    EXPECT_EQ(files[0][2], s / "big/f");
    EXPECT_EQ(files[0][0], "58.6 KB");
    EXPECT_EQ(Texts(tabs->Kinds()), Expected(KindRows(tally)));
    EXPECT_EQ(tabs->Kinds()->topLevelItem(0)->text(0), "(none)");
    EXPECT_EQ(tabs->Kinds()->topLevelItem(1)->text(0), ".iso");
    EXPECT_EQ(Texts(tabs->Ages()), Expected(AgeRows(tally)));
    EXPECT_EQ(tabs->Ages()->topLevelItem(0)->text(3), "100.0 %");
    EXPECT_FALSE(tabs->FilesNote()->isVisible());

    // Sorting by a column and back.
    tabs->Kinds()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(tabs->Kinds()->topLevelItem(0)->text(0), "(none)");
    EXPECT_EQ(tabs->Kinds()->topLevelItem(1)->text(0), ".iso");
    EXPECT_EQ(tabs->Kinds()->topLevelItem(2)->text(0), ".txt");
    tabs->LargestFiles()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(tabs->LargestFiles()->topLevelItem(0)->text(2).toStdString(), s / "mid/notes.txt");
}

// The largest files follow a rescan: a file gone leaves the tab, one made comes in.
TEST_F(DetailsTabsTest, LargestFilesFollowARescan) {
    ASSERT_EQ(unlink((s / "big/f").c_str()), 0);
    s.File("big/inner/made", std::string(50000, 'm'));
    map->RescanNode(map->Tree()->FindPath(s / "big/"));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    std::vector<std::string> paths;
    for (const std::vector<std::string>& row : Texts(tabs->LargestFiles())) paths.push_back(row[2]);
    EXPECT_EQ(paths,
              (std::vector<std::string>{s / "big/inner/made", s / "big/disc.iso", s / "big/inner/g",
                                        s / "mid/sub/x.txt", s / "r", s / "mid/notes.txt"}));
}

TEST_F(DetailsTabsTest, AFileClickSelectsItsDirectoryOnTheMapAndInTheList) {
    tabs->setCurrentIndex(DetailsTabs::kLargestFiles);
    QTreeWidget* list = tabs->LargestFiles();
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(2).toStdString() == s / "mid/sub/x.txt")
            item = list->topLevelItem(i);
    ASSERT_NE(item, nullptr);
    // Zoomed elsewhere first: the directory lies outside, so the whole scan comes back.
    map->View()->ZoomTo(map->Tree()->FindPath(s / "big/"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    const MapTree::Node sub = map->Tree()->FindPath(s / "mid/sub/");
    ASSERT_NE(sub, MapTree::kNone);
    EXPECT_EQ(map->View()->Selected(), sub);
    EXPECT_EQ(map->View()->Top(), map->Tree()->Root());
    const std::optional<int> row = form.Rows().RowOfDir(s / "mid/sub/");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(form.Controls().ListBox1->currentIndex().row(), *row);
}

TEST_F(DetailsTabsTest, EveryTabIsReachedFromTheKeys) {
    map->activateWindow();
    tabs->tabBar()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return tabs->tabBar()->hasFocus(); }));
    for (int i = 1; i < tabs->count(); ++i) {
        QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
        EXPECT_EQ(tabs->currentIndex(), i);
    }
    // Ctrl+Tab from inside a tab's list.
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    tabs->Kinds()->setFocus();
    QTest::keyClick(tabs->Kinds(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), DetailsTabs::kAges);
}

TEST_F(DetailsTabsTest, OpenedSaveWithoutFileSectionsListsItsErrors) {
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    ASSERT_EQ(test::CliSave(s.root(), file), "");
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    ASSERT_TRUE(header.files);
    header.files.reset();  // a save made without the sections
    const std::vector<std::string> errors = {ErrorLine(13, s / "mid/"),
                                             ErrorLine(2, s / "b (1) c/")};
    header.lines.insert(header.lines.end() - 2, errors.begin(), errors.end());
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));

    EXPECT_EQ(tabs->LargestFiles()->topLevelItemCount(), 0);
    EXPECT_EQ(tabs->Kinds()->topLevelItemCount(), 0);
    EXPECT_EQ(tabs->Ages()->topLevelItemCount(), 0);
    tabs->setCurrentIndex(DetailsTabs::kLargestFiles);
    EXPECT_TRUE(tabs->FilesNote()->isVisible());
    EXPECT_TRUE(tabs->FilesNote()->text().startsWith("This scan holds no largest files"));

    EXPECT_EQ(tabs->tabText(DetailsTabs::kErrors), "Errors (2)");
    QTreeWidget* list = tabs->Errors();
    list->sortByColumn(0, Qt::AscendingOrder);
    const std::vector<std::vector<std::string>> rows = {
        {"2", "No such file or directory", s / "b (1) c/"},
        {"13", "Permission denied", s / "mid/"}};
    EXPECT_EQ(Texts(list), rows);
    tabs->setCurrentIndex(DetailsTabs::kErrors);
    list->setFocus();
    list->selectAll();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), errors[1] + "\n" + errors[0]);
}

// Saves a scan of `dir` into `file` (in `io`) as nobody (as root; as itself otherwise): the
// exit status of talvek-cli, or test::kSkipped.
int SaveAsNobody(const std::string& dir, const QTemporaryDir& io, const QString& file) {
    if (chmod(io.path().toLocal8Bit().constData(), 0777) != 0) return -1;  // nobody writes
    QProcess cli;
    cli.setChildProcessModifier([] {
        if (geteuid() != 0) return;
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            _exit(test::kSkipped);
    });
    cli.start(QStringLiteral(TALVEK_CLI),
              {QStringLiteral("--save"), file, QString::fromStdString(dir)});
    if (!cli.waitForFinished(60000)) return -1;
    return cli.exitCode();
}

// The directories a real walk could not read, as an unprivileged scan saved them (root reads
// everything, so the scan runs as nobody), opened in the window: each with its code and text.
TEST_F(DetailsTabsTest, ErrorsOfDirectoriesAnUnprivilegedScanCouldNotRead) {
    s.File("locked/none/f", "n");      // no permission at all
    s.File("locked/search/d/f", "s");  // search without read: cannot be listed
    s.File("locked/read/f", "r");      // read without search: names, but no entry opens
    s.Dir("locked/read/d");
    struct Locked {
        const char* dir;
        unsigned mode;
    };
    const Locked locked[] = {{"locked/none", 0}, {"locked/search", 0111}, {"locked/read", 0444}};
    for (const Locked& l : locked) s.Mode(l.dir, l.mode);
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    const int status = SaveAsNobody(s / "locked", io, file);
    for (const Locked& l : locked) s.Mode(l.dir, 0755);  // the tree can go again
    if (status == test::kSkipped) GTEST_SKIP() << "cannot become nobody here";
    ASSERT_EQ(status, 1);  // error lines
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));

    const std::string denied = std::strerror(EACCES);
    const std::vector<std::vector<std::string>> rows = {
        {"13", denied, s / "locked/none/"},
        {"13", denied, s / "locked/read/"},
        {"13", denied, s / "locked/read/d/"},
        {"13", denied, s / "locked/search/"},
    };
    EXPECT_EQ(tabs->tabText(DetailsTabs::kErrors), "Errors (4)");
    EXPECT_EQ(Texts(tabs->Errors()), rows);
    // Each row copies as the protocol's line.
    tabs->Errors()->selectAll();
    std::vector<std::string> lines;
    for (const auto& r : rows) lines.push_back(ErrorLine(EACCES, r[2]));
    EXPECT_EQ(tabs->SelectedErrorLines().toStdString(),
              lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3]);
    // The window's status says the sizes are lower bounds.
    EXPECT_TRUE(map->findChild<QLabel*>("MapStatus")->text().contains("could not be read"));
}

// After a rescan the tab lists what is unreadable now: a directory that reads again leaves it.
TEST_F(DetailsTabsTest, ARescanTakesAwayTheErrorsOfWhatReadsNow) {
    s.File("locked/none/f", "n");
    s.File("locked/also/f", "a");
    s.File("locked/open/f", "o");
    for (const char* dir : {"locked/none", "locked/also"}) s.Mode(dir, 0);
    QTemporaryDir io;
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    const int status = SaveAsNobody(s / "locked", io, file);
    for (const char* dir : {"locked/none", "locked/also"}) s.Mode(dir, 0755);  // read by root
    if (status == test::kSkipped) GTEST_SKIP() << "cannot become nobody here";
    ASSERT_EQ(status, 1);
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    ASSERT_EQ(tabs->tabText(DetailsTabs::kErrors), "Errors (2)");

    struct Step {
        const char* rescan;
        std::vector<std::string> left;  // the paths the tab lists after it
    };
    const Step steps[] = {{"locked/open/", {s / "locked/also/", s / "locked/none/"}},
                          {"locked/none/", {s / "locked/also/"}},
                          {"locked/", {}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rescan);
        map->RescanNode(map->Tree()->FindPath(s / step.rescan));
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
        std::vector<std::string> paths;
        for (const std::vector<std::string>& row : Texts(tabs->Errors())) paths.push_back(row[2]);
        EXPECT_EQ(paths, step.left);
        EXPECT_EQ(tabs->tabText(DetailsTabs::kErrors).toStdString(),
                  "Errors (" + std::to_string(step.left.size()) + ")");
    }
}

}  // namespace
}  // namespace talvek
