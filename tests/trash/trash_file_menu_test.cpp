// The menu of a file in the map window, offscreen, from the Largest files tab: its entries, Copy
// Path (bytes that are no UTF-8 kept in the URL), Open Folder (the file's directory to the file
// manager), Move to Trash with the question's figures (a file with a second link frees nothing;
// one with a single link frees its blocks), the file's directory rescanned so that records and
// map follow (and the Files tab), Undo putting it back, and the refusals of a saved scan that is
// not this machine's.

#include "platform/machine.h"
#include "results/trash_text.h"
#include "store/save_format.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/trash/trash_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/details_tabs.h"
#include "ui/file_menu.h"
#include "ui/files_model.h"
#include "ui/files_tab.h"
#include "ui/form1.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/trash_actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::BoxSeen;
using test::ModalAnswers;
using test::WaitFor;

int64_t Disk(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

class TrashFileMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.File("root/docs/big", std::string(60000, 'b'));
        s.File("root/docs/twice", std::string(40000, 't'));  // a second link in keep/
        s.File("root/keep/k", std::string(20000, 'k'));
        ASSERT_EQ(link((s / "root/docs/twice").c_str(), (s / "root/keep/twice-again").c_str()), 0);
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::ClickBox(form.Controls().cb_show);
        test::StartScan(form, s / "root");
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() == 3; }));
        QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
        map = form.Map();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        map->resize(800, 500);
        ASSERT_TRUE(WaitFor([&] { return map->Tree() != nullptr; }));
        map->Tabs()->setCurrentIndex(ui::DetailsTabs::kLargestFiles);
    }
    void TearDown() override {
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }
    // A right click on the row of `rel` in the Largest files tab.
    void RightClick(const std::string& rel) {
        QTreeWidget* list = map->Tabs()->LargestFiles();
        ASSERT_TRUE(WaitFor([&] { return Row(rel) != nullptr; })) << rel;
        const QPoint at = list->visualItemRect(Row(rel)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
    }
    QTreeWidgetItem* Row(const std::string& rel) {
        QTreeWidget* list = map->Tabs()->LargestFiles();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(2) == QString::fromStdString(s / ("root/" + rel)))
                return list->topLevelItem(i);
        return nullptr;
    }
    int64_t RootSize(const std::string& rel) {
        for (size_t i = 0; i < form.State().Dirs.size(); ++i)
            if (form.State().Dirs.path(i) == s / ("root/" + rel))
                return form.State().Dirs.at(i).rootsize;
        return -1;
    }
    bool Settled() { return !form.Busy() && map->Tree() != nullptr; }
    ui::FileContextMenu& Menu() { return *map->FileContext(); }

    test::HomeTrash s;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    ModalAnswers answers;
};

TEST_F(TrashFileMenuTest, EntriesCopyPathAndOpenFolder) {
    answers.Menu([this](QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        EXPECT_EQ(texts,
                  (QStringList{"Open Folder", "Copy Path", "Move to Trash", "Undo Move to Trash"}));
        EXPECT_TRUE(Menu().TrashItem()->isEnabled());
        EXPECT_FALSE(Menu().UndoTrashItem()->isEnabled());
        ModalAnswers::Pick(Menu().CopyPathItem())(menu);
    });
    RightClick("docs/big");
    ASSERT_TRUE(answers.Done());
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), QString::fromStdString(s / "root/docs/big"));
    ASSERT_EQ(copied->urls().size(), 1);
    EXPECT_EQ(copied->urls()[0].toLocalFile(), QString::fromStdString(s / "root/docs/big"));

    // The path's text and URL: a space encoded, a name that is no UTF-8 kept byte for byte.
    const struct {
        std::string path;
        QByteArray url;
    } cases[] = {
        {"/d/a b", "file:///d/a%20b"},
        {"/d/caf\xc3\xa9", "file:///d/caf%C3%A9"},
        {"/d/caf\xe9", "file:///d/caf%E9"},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<QMimeData> data(ui::FileContextMenu::PathData(c.path));
        ASSERT_EQ(data->urls().size(), 1) << c.path;
        EXPECT_EQ(data->urls()[0].toEncoded(), c.url) << c.path;
    }
    EXPECT_EQ(std::unique_ptr<QMimeData>(ui::FileContextMenu::PathData("/d/caf\xc3\xa9"))->text(),
              QStringLiteral("/d/caf\u00e9"));

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    test::StandIns bin;
    bin.Add("xdg-open");
    answers.Menu(ModalAnswers::Pick(Menu().OpenFolderItem()));
    RightClick("docs/big");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(bin.Log("xdg-open"), (std::vector<std::string>{cwd, s / "root/docs/"}));
}

TEST_F(TrashFileMenuTest, AsksWithTheFileFiguresMovesRescansAndUndoPutsItBack) {
    const int64_t total = form.State().TotalBytes;
    ASSERT_EQ(RootSize("docs/"), 100000);

    // A file with a second link: its blocks stay held, the move frees nothing. Cancel.
    TrashFrees linked;
    linked.linkedOutside = Disk(s / "root/docs/twice");
    BoxSeen seen;
    answers.Menu(ModalAnswers::Pick(Menu().TrashItem()));
    answers.Box(ModalAnswers::Press(QMessageBox::Cancel), &seen);
    RightClick("docs/twice");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text, QString::fromStdString(TrashQuestion(s / "root/docs/twice", linked)));
    EXPECT_TRUE(seen.text.contains("emptied: 0 B (0 bytes)")) << seen.text.toStdString();
    EXPECT_TRUE(s.Exists("root/docs/twice"));
    EXPECT_EQ(s.Listed("data/Trash/files"), 0);

    // A file of one link frees its blocks once the trash is emptied. OK: moved, its directory
    // rescanned, the records and the map without it.
    TrashFrees own;
    own.onceEmptied = Disk(s / "root/docs/big");
    ASSERT_GT(own.onceEmptied, 0);
    answers.Menu(ModalAnswers::Pick(Menu().TrashItem()));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    RightClick("docs/big");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text, QString::fromStdString(TrashQuestion(s / "root/docs/big", own)));
    EXPECT_FALSE(s.Exists("root/docs/big"));
    EXPECT_EQ(s.Read("data/Trash/files/big"), std::string(60000, 'b'));
    EXPECT_EQ(s.Info("big").path, s / "root/docs/big");
    ASSERT_TRUE(WaitFor([&] { return RootSize("docs/") == 40000 && Settled(); }));
    EXPECT_EQ(form.State().TotalBytes, total - 60000);
    EXPECT_TRUE(WaitFor([&] { return Row("docs/big") == nullptr; }));  // the tab follows
    const MapTree::Node docs = map->Tree()->FindPath(s / "root/docs/");
    ASSERT_NE(docs, MapTree::kNone);
    EXPECT_EQ(map->Tree()->TreeSize(docs), 40000);
    EXPECT_TRUE(Menu().UndoTrashItem()->isEnabled());
    EXPECT_TRUE(map->UndoTrashItem()->isEnabled());

    // Undo from the file's menu: back in place, out of the trash, rescanned again.
    answers.Menu(ModalAnswers::Pick(Menu().UndoTrashItem()));
    RightClick("keep/k");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(s.Read("root/docs/big"), std::string(60000, 'b'));
    EXPECT_EQ(s.Listed("data/Trash/files"), 0);
    EXPECT_EQ(s.Listed("data/Trash/info"), 0);
    ASSERT_TRUE(WaitFor([&] { return RootSize("docs/") == 100000 && Settled(); }));
    EXPECT_EQ(form.State().TotalBytes, total);
    EXPECT_TRUE(WaitFor([&] { return Row("docs/big") != nullptr; }));
    EXPECT_FALSE(Menu().UndoTrashItem()->isEnabled());
    EXPECT_FALSE(map->UndoTrashItem()->isEnabled());
}

// The Files tab of the selected directory: its menu is the same, and after the move and the
// undo the tab lists the directory as it is on disk again.
TEST_F(TrashFileMenuTest, TheFilesTabFollowsTheMoveAndTheUndo) {
    ui::FilesTab* tab = map->Tabs()->Files();
    const auto names = [tab] {
        QStringList shown;
        for (int row = 0; row < tab->Model()->rowCount(); ++row)
            shown << QString::fromStdString(std::string(tab->Model()->Name(row)));
        shown.sort();
        return shown;
    };
    const auto shows = [&](const QStringList& expected) {
        return WaitFor([&] {
            tab->WaitIdle();
            return Settled() && !tab->Listing() && tab->Dir() == s / "root/docs/" &&
                   names() == expected;
        });
    };
    const auto rightClick = [tab](const QString& name) {
        QTreeView* list = tab->List();
        for (int row = 0; row < tab->Model()->rowCount(); ++row) {
            if (QString::fromStdString(std::string(tab->Model()->Name(row))) != name) continue;
            const QPoint at = list->visualRect(tab->Model()->index(row, 0)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &event);
            return;
        }
        ADD_FAILURE() << name.toStdString() << " is not listed";
    };
    map->Tabs()->setCurrentIndex(ui::DetailsTabs::kFiles);
    map->View()->Select(map->Tree()->FindPath(s / "root/docs/"));
    ASSERT_TRUE(shows({"big", "twice"})) << names().join(", ").toStdString();

    answers.Menu(ModalAnswers::Pick(Menu().TrashItem()));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    rightClick("big");
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("root/docs/big"));
    ASSERT_TRUE(shows({"twice"})) << names().join(", ").toStdString();
    EXPECT_EQ(RootSize("docs/"), 40000);

    answers.Menu(ModalAnswers::Pick(Menu().UndoTrashItem()));
    rightClick("twice");
    ASSERT_TRUE(answers.Done());
    EXPECT_TRUE(s.Exists("root/docs/big"));
    ASSERT_TRUE(shows({"big", "twice"})) << names().join(", ").toStdString();
    EXPECT_EQ(RootSize("docs/"), 100000);
}

// A row of a file removed since the scan: refused without a question, and its directory
// rescanned so that the records show the disk.
TEST_F(TrashFileMenuTest, AFileGoneSinceTheScanIsRefusedAndItsDirectoryRescanned) {
    ASSERT_EQ(unlink((s / "root/docs/big").c_str()), 0);
    BoxSeen seen;
    answers.Menu(ModalAnswers::Pick(Menu().TrashItem()));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    RightClick("docs/big");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text,
              QString::fromStdString(TrashRefused(s / "root/docs/big", "it is no longer there")));
    EXPECT_EQ(s.Listed("data/Trash/info"), 0);
    EXPECT_FALSE(Menu().UndoTrashItem()->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return RootSize("docs/") == 40000 && Settled(); }));
}

store::SaveHeader SavedOn(const std::string& root, platform::Machine machine) {
    store::SaveHeader h;
    h.root = root;
    h.file = "/saves/web1.tvk";
    h.start = std::chrono::system_clock::now();
    h.machine = std::move(machine);
    return h;
}

TEST_F(TrashFileMenuTest, ASavedScanOfAnotherOrNoMachineMovesNothing) {
    ui::TrashActions& trash = *map->findChild<ui::TrashActions*>();
    const platform::Machine here = platform::ThisMachine();
    const struct {
        const char* what;
        platform::Machine machine;
    } cases[] = {
        {"another machine", {"elsewhere", here.id.empty() ? "" : here.id + "0"}},
        {"no machine named", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.ShowSavedScan(SavedOn(s / "root/", c.machine), DirList());
        BoxSeen seen;
        answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
        EXPECT_FALSE(trash.Move(s / "root/", s / "root/docs/big"));
        ASSERT_TRUE(answers.Done());
        EXPECT_TRUE(seen.text.contains("/saves/web1.tvk")) << seen.text.toStdString();
        EXPECT_TRUE(s.Exists("root/docs/big"));
        EXPECT_EQ(s.Listed("data/Trash/files"), 0);
        EXPECT_FALSE(trash.CanUndo());
    }
}

// Screenshots for a person to look at, on a real X server with a window manager (not run by
// ctest): TALVEK_SHOT_DIR=DIR bash tests/ui/boxes_wm.sh talvek_trash_qt_tests
// 'TrashFileOnScreen.*' writes DIR/file-menu.png (a file's menu over the Largest files tab) and
// DIR/file-question.png (the question for a file with a second link).
using TrashFileOnScreen = TrashFileMenuTest;

TEST_F(TrashFileOnScreen, TheMenuAndTheQuestionOverTheMap) {
    const char* dir = getenv("TALVEK_SHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "TALVEK_SHOT_DIR is not set";
    const auto shoot = [dir](const char* name) {
        QTest::qWait(300);  // the window manager frames and paints the new window
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + name);
    };
    map->move(0, 0);
    answers.Menu([&](QMenu* menu) {
        shoot("file-menu.png");
        ModalAnswers::Pick(Menu().TrashItem())(menu);
    });
    answers.Box([&](QMessageBox* box) {
        shoot("file-question.png");
        ModalAnswers::Press(QMessageBox::Cancel)(box);
    });
    RightClick("docs/twice");
    ASSERT_TRUE(answers.Done());
}

}  // namespace
}  // namespace talvek
