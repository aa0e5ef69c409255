// Screenshots of the details tabs for a person to look at, on a real X server with a window
// manager (not run by ctest): TALVEK_SHOT_DIR=DIR bash tests/ui/boxes_wm.sh
// talvek_map_qt_tests 'DetailsOnScreen.*' writes DIR/details-files.png, details-kinds.png,
// details-ages.png, details-largest.png (a scan of a generated tree of this run, photos/
// selected) and details-errors.png (a save of it made by an unprivileged walk).

#include "store/open_scan.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/details_tabs.h"
#include "ui/files_tab.h"
#include "ui/form1.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/subtree_tally_job.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace talvek {
namespace {

using test::WaitFor;
using ui::DetailsTabs;

// A file of `size` bytes (sparse) last changed `days` ago.
void Aged(const test::Scratch& s, const std::string& rel, int64_t size, int days) {
    s.TempTree::File(rel, size);
    const auto then = std::chrono::system_clock::now() - std::chrono::hours(24 * days);
    const timespec t{std::chrono::system_clock::to_time_t(then), 0};
    const timespec times[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, (s / rel).c_str(), times, 0), 0);
}

TEST(DetailsOnScreen, EachTab) {
    const char* dir = getenv("TALVEK_SHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "TALVEK_SHOT_DIR is not set";
    test::Scratch s;
    struct Made {
        const char* rel;
        int64_t size;
        int days;
    };
    const Made made[] = {
        {"photos/2026/beach.jpg", 6'400'000, 3},
        {"photos/2026/dunes.jpg", 5'100'000, 5},
        {"photos/2026/clip.mp4", 48'000'000, 6},
        {"photos/2019/old.jpg", 3'900'000, 2400},
        {"photos/2019/scan.tiff", 22'000'000, 2500},
        {"photos/index.db", 900'000, 0},
        {"photos/cover.png", 1'300'000, 40},
        {"photos/notes.txt", 12'000, 200},
        {"music/album/01.flac", 31'000'000, 700},
        {"music/album/02.flac", 28'000'000, 700},
        {"music/mix.mp3", 9'000'000, 90},
        {"src/app/main.cpp", 24'000, 1},
        {"src/app/README", 3'000, 10},
        {"src/build/app.o", 2'600'000, 1},
        {"backup.tar.gz", 120'000'000, 400},
        {"disk.iso", 700'000'000, 1500},
    };
    for (const Made& m : made) Aged(s, m.rel, m.size, m.days);
    s.File("locked/a/f", "a");
    s.File("locked/b/f", "b");

    test::ModalAnswers answers;
    ui::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    test::StartScan(form, s.root().substr(0, s.root().size() - 1));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() > 0; }));
    QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
    ui::MapWindow* map = form.Map();
    ASSERT_NE(map, nullptr);
    map->move(0, 0);
    map->resize(1000, 600);
    ASSERT_TRUE(WaitFor([&] { return map->Tree() != nullptr; }));
    DetailsTabs* tabs = map->Tabs();
    const auto shoot = [&](const char* name) {
        QTest::qWait(300);  // the window manager places the window and it paints
        map->grab().save(QString::fromUtf8(dir) + "/" + name);
    };
    map->View()->Select(map->Tree()->FindPath(s / "photos/"));
    tabs->setCurrentIndex(DetailsTabs::kFiles);
    ASSERT_TRUE(WaitFor([&] { return !tabs->Files()->Listing(); }));
    shoot("details-files.png");
    tabs->setCurrentIndex(DetailsTabs::kKinds);
    ASSERT_TRUE(WaitFor([&] { return tabs->Tallies()->Find(s / "photos/") != nullptr; }));
    shoot("details-kinds.png");
    tabs->setCurrentIndex(DetailsTabs::kAges);
    shoot("details-ages.png");
    tabs->setCurrentIndex(DetailsTabs::kLargestFiles);
    shoot("details-largest.png");

    // The errors: a save made as nobody, who cannot read locked/a and locked/b.
    for (const char* d : {"locked/a", "locked/b"}) s.Mode(d, 0);
    QTemporaryDir io;
    ASSERT_EQ(chmod(io.path().toLocal8Bit().constData(), 0777), 0);
    const QString file = io.filePath(QStringLiteral("s.tvk"));
    QProcess cli;
    cli.setChildProcessModifier([] {
        if (geteuid() != 0) return;
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            _exit(test::kSkipped);
    });
    cli.start(QStringLiteral(TALVEK_CLI),
              {QStringLiteral("--save"), file, QString::fromStdString(s.root())});
    ASSERT_TRUE(cli.waitForFinished(60000));
    for (const char* d : {"locked/a", "locked/b"}) s.Mode(d, 0755);
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(file.toStdString(), header, dirs), "");
    form.ShowSavedScan(header, std::move(dirs));
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree(); }));
    tabs->setCurrentIndex(DetailsTabs::kErrors);
    shoot("details-errors.png");
}

}  // namespace
}  // namespace talvek
