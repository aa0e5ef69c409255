// The map window's File menu on Qt's offscreen platform, with stand-in file names: save, open
// (a save, an export, files that cannot be read), export, close; saving over the shown file and
// onto a full disk.

#include "tests/actions/scratch.h"
#include "tests/map/stand_in_chooser.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/form1.h"
#include "ui/map_menu.h"
#include "ui/map_view.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::BoxSeen;
using test::ModalAnswers;
using test::Scratch;
using test::StandInChooser;
using test::WaitFor;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MapFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.File("big/f", std::string(60000, 'b'));
        s.File("big/inner/g", std::string(20000, 'g'));
        s.File("mid/m", std::string(12000, 'm'));
        s.Dir("empty");
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::ClickBox(form.Controls().cb_show);  // every directory gets a row
        Scan();
        map = test::OpenMap(form, QSize());
        ASSERT_NE(map, nullptr);
        map->FileMenu()->SetChooser(std::make_unique<StandInChooser>(&names, &asked));
    }
    void TearDown() override {
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }

    void Scan() { ASSERT_TRUE(test::ScanToRows(form, s.root().substr(0, s.root().size() - 1))); }
    // Triggers `item` with `file` as the chosen name and waits for the map to be back.
    void Choose(QAction* item, const std::string& file) {
        names.push_back(file);
        item->trigger();
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() != nullptr; }));
    }
    // The same for a choice that ends in an error box; its text.
    QString Failing(QAction* item, const std::string& file) {
        BoxSeen seen;
        answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
        names.push_back(file);
        item->trigger();
        EXPECT_TRUE(answers.Done());
        return seen.text;
    }

    Scratch s, io;
    ModalAnswers answers;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    std::deque<std::string> names;
    std::vector<std::string> asked;
};

TEST_F(MapFilesTest, TheMenuBarHasTheFileItemsAndTheirKeys) {
    ui::MapFileMenu* menu = map->FileMenu();
    EXPECT_EQ(menu->SaveItem()->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(menu->OpenItem()->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_TRUE(menu->ExportItem()->isEnabled());
    // Cancelled choosers do nothing.
    menu->SaveItem()->trigger();
    menu->OpenItem()->trigger();
    menu->ExportItem()->trigger();
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_FALSE(form.Rows().RowCount() == 0);
    menu->CloseItem()->trigger();
    EXPECT_TRUE(WaitFor([&] { return !map->isVisible(); }));
    EXPECT_TRUE(form.isVisible());
}

// Qt's own file dialog, cancelled: nothing of it lands in the user's configuration.
TEST_F(MapFilesTest, TheDialogWritesNoConfiguration) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/QtProject.conf");
    const QFileInfo before(config);
    const QDateTime was = before.exists() ? before.lastModified() : QDateTime();
    map->FileMenu()->SetChooser(ui::MakeDialogChooser());
    QString seen;
    answers.Modal([&](QWidget* dialog) {
        seen = dialog->metaObject()->className();
        static_cast<QDialog*>(dialog)->reject();
    });
    map->FileMenu()->SaveItem()->trigger();
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen, QStringLiteral("QFileDialog"));
    const QFileInfo after(config);
    EXPECT_EQ(after.exists(), before.exists());
    if (after.exists()) {
        EXPECT_EQ(after.lastModified(), was);
    }
}

// The save holds what is shown: opened again, the list, the protocol and the map are the same,
// the title names the file, and the next chooser starts in the folder used last.
TEST_F(MapFilesTest, ASaveOpensAgainAsItWasShown) {
    const std::vector<std::string> rows = test::RowsOf(form), protocol = test::ProtocolOf(form);
    const int64_t size = map->Tree()->TreeSize(map->Tree()->Root());
    const std::string file = io / "kept.tvk";
    Choose(map->FileMenu()->SaveItem(), file);
    ASSERT_EQ(asked.size(), 1u);
    const std::string name =
        std::filesystem::path(s.root().substr(0, s.root().size() - 1)).filename().string();
    EXPECT_TRUE(asked[0].starts_with(name + "-20")) << asked[0];
    EXPECT_TRUE(asked[0].ends_with(".tvk")) << asked[0];
    ASSERT_FALSE(Slurp(file).empty());

    Scan();  // something else shown first
    Choose(map->FileMenu()->OpenItem(), file);
    EXPECT_EQ(asked.back(), io.root().substr(0, io.root().size() - 1));
    EXPECT_EQ(test::RowsOf(form), rows);
    EXPECT_EQ(test::ProtocolOf(form), protocol);
    EXPECT_EQ(map->Tree()->TreeSize(map->Tree()->Root()), size);
    EXPECT_TRUE(map->windowTitle().contains(QStringLiteral("kept.tvk")))
        << map->windowTitle().toStdString();
    EXPECT_TRUE(map->windowTitle().contains(QStringLiteral("scanned")));

    // Saved over the file that is shown: the same bytes, nothing else left beside it.
    const std::string before = Slurp(file);
    Choose(map->FileMenu()->SaveItem(), file);
    EXPECT_TRUE(asked.back().starts_with(io.root() + name + "-20")) << asked.back();
    EXPECT_EQ(Slurp(file), before);
    EXPECT_EQ(Names(io.root()), std::vector<std::string>{"kept.tvk"});
    Choose(map->FileMenu()->OpenItem(), file);
    EXPECT_EQ(test::RowsOf(form), rows);

    // START scans the root live again, under the map's own title.
    Scan();
    ASSERT_TRUE(WaitFor([&] { return map->Tree() != nullptr; }));
    EXPECT_EQ(map->windowTitle(), QStringLiteral("TALVEK Map"));
}

// The export is what ncdu opens; opened here it shows the same sizes.
TEST_F(MapFilesTest, AnExportOpensWithTheSameSizes) {
    const int64_t size = map->Tree()->TreeSize(map->Tree()->Root());
    const size_t records = map->Tree()->Records();
    const std::string file = io / "e.json";
    names.push_back(file);
    map->FileMenu()->ExportItem()->trigger();
    // It runs on a thread of its own, ending through the event loop: a second one is refused
    // until then.
    EXPECT_TRUE(map->FileMenu()->Exporting());
    BoxSeen seen;
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    map->FileMenu()->ExportItem()->trigger();
    ASSERT_TRUE(answers.Done());
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("An export is running")))
        << seen.text.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !map->FileMenu()->Exporting(); }));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.back().ends_with(".json"));
    EXPECT_TRUE(Slurp(file).starts_with("[1,")) << Slurp(file).substr(0, 20);
    Choose(map->FileMenu()->OpenItem(), file);
    EXPECT_EQ(map->Tree()->TreeSize(map->Tree()->Root()), size);
    EXPECT_EQ(map->Tree()->Records(), records);
    EXPECT_TRUE(map->windowTitle().contains(QStringLiteral("e.json")));
}

// A file that cannot be read, or a name that cannot be written, gives a box with the reason, and
// the scan shown stays as it was in both windows.
TEST_F(MapFilesTest, AFailedOpenOrSaveKeepsTheScan) {
    io.File("garbage.tvk", "TALVEK save\nnot really");
    io.File("empty.json", "");
    io.Dir("folder");
    const std::vector<std::string> rows = test::RowsOf(form), protocol = test::ProtocolOf(form);
    const struct {
        bool save;
        std::string file;
        const char* reason;
    } cases[] = {
        {false, io / "missing.tvk", "No such file or directory"},
        {false, io / "garbage.tvk", ""},
        {false, io / "empty.json", ""},
        {false, io / "folder", ""},
        {true, io / "no/such/dir.tvk", "No such file or directory"},
        {true, io / "folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        const QString text =
            Failing(c.save ? map->FileMenu()->SaveItem() : map->FileMenu()->OpenItem(), c.file);
        EXPECT_TRUE(text.startsWith(c.save ? "Cannot save " : "Cannot open "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(c.reason))) << text.toStdString();
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() != nullptr; }));
        EXPECT_EQ(test::RowsOf(form), rows) << c.file;
        EXPECT_EQ(test::ProtocolOf(form), protocol) << c.file;
        EXPECT_EQ(map->windowTitle(), QStringLiteral("TALVEK Map"));
    }
    EXPECT_EQ(Names(io.root()), (std::vector<std::string>{"empty.json", "folder", "garbage.tvk"}));
}

// A full disk: the save fails with the reason, the old save stays byte for byte and no temporary
// file is left. In a child with mounts of its own, which runs no event loop (the window is the
// child's copy, without the threads Qt paints with).
TEST_F(MapFilesTest, ASaveOntoAFullDiskKeepsTheOldFile) {
    io.Dir("disk");
    const std::string disk = io / "disk";
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            return test::Skip("cannot mount a tmpfs");
        QStringList reports;
        map->FileMenu()->SetReport([&](const QString& text) { reports << text; });
        const std::string file = disk + "/s.tvk";
        names.push_back(file);
        map->FileMenu()->Save();
        const std::string good = Slurp(file);
        if (good.empty() || !reports.isEmpty()) return 10;
        const int fd = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
        const std::vector<std::string> before = Names(disk);
        names.push_back(file);
        map->FileMenu()->Save();
        if (reports.size() != 1 || !reports[0].startsWith(QStringLiteral("Cannot save ")) ||
            !reports[0].endsWith(QStringLiteral("No space left on device")))
            return 11;
        if (Slurp(file) != good) return 12;
        if (Names(disk) != before) return 13;
        return 0;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace talvek
