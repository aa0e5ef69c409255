// Move to Trash from the map window, offscreen: the menu entries of tiles and of the details
// pane's list, the question with both figures (exact for the tree: a file with a link outside
// frees nothing), Cancel, the move with the parent rescanned (records, rows and map follow),
// and Undo putting it back with a rescan again.

#include "results/trash_text.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/trash/trash_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/form1.h"
#include "ui/map_details.h"
#include "ui/map_view.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace talvek {
namespace {

using test::ModalAnswers;
using test::WaitFor;

int64_t Disk(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

class TrashWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.File("root/keep/k", std::string(50000, 'k'));
        s.File("root/old/a", std::string(40000, 'a'));  // also linked from keep: frees nothing
        s.File("root/old/sub/b", std::string(30000, 'b'));
        ASSERT_EQ(link((s / "root/old/a").c_str(), (s / "root/keep/a-link").c_str()), 0);
        s.Dir("root/other");
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::ClickBox(form.Controls().cb_show);  // every directory gets a row
        test::StartScan(form, s / "root");
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() == 5; }));
        QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
        map = form.Map();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        map->resize(800, 500);
        ASSERT_TRUE(WaitFor([&] { return map->View()->Tiles().size() > 3; }));
    }
    void TearDown() override {
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }
    const MapTree& Tree() { return *map->Tree(); }
    MapTree::Node Node(const std::string& rel) { return Tree().FindPath(s / ("root/" + rel)); }
    void RightClick(const std::string& rel) {
        const QRect r = map->View()->TileRect(Node(rel));
        ASSERT_FALSE(r.isEmpty()) << rel;
        QTest::mouseClick(map->View(), Qt::RightButton, {}, {r.x() + 4, r.y() + 4});
    }
    int64_t RecordTree(const std::string& rel) {
        for (size_t i = 0; i < form.State().Dirs.size(); ++i)
            if (form.State().Dirs.path(i) == s / ("root/" + rel))
                return form.State().Dirs.at(i).dirsize;
        return -1;
    }
    bool Settled() { return !form.Busy() && map->Tree() != nullptr; }

    test::HomeTrash s;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    ModalAnswers answers;
};

TEST_F(TrashWindowTest, AsksWithBothFiguresMovesRescansAndUndoPutsItBack) {
    const int64_t total = form.State().TotalBytes;
    const int64_t oldTree = RecordTree("old/");
    ASSERT_EQ(oldTree, 70000);
    TrashFrees expected;
    expected.onceEmptied = Disk(s / "root/old/sub/b");
    expected.linkedOutside = Disk(s / "root/old/a");
    ASSERT_GT(expected.onceEmptied, 0);
    const QString question = QString::fromStdString(TrashQuestion(s / "root/old/", expected));

    // Cancel: nothing moves.
    test::BoxSeen seen;
    answers.Menu(ModalAnswers::Pick(map->TrashItem()));
    answers.Box(ModalAnswers::Press(QMessageBox::Cancel), &seen);
    RightClick("old/");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text, question);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("Frees now: nothing")));
    EXPECT_TRUE(s.Exists("root/old/sub/b"));
    EXPECT_FALSE(map->UndoTrashItem()->isEnabled());

    // OK: moved into the home trash, the parent rescanned, list and map without it.
    answers.Menu(ModalAnswers::Pick(map->TrashItem()));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    RightClick("old/");
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("root/old"));
    EXPECT_EQ(s.Read("data/Trash/files/old/sub/b"), std::string(30000, 'b'));
    ASSERT_TRUE(WaitFor([&] { return RecordTree("old/") == -1 && Settled(); }));
    EXPECT_EQ(form.State().TotalBytes, total - oldTree);
    EXPECT_EQ(Tree().FindPath(s / "root/old/"), MapTree::kNone);
    EXPECT_EQ(form.Rows().RowCount(), 3);
    EXPECT_TRUE(map->UndoTrashItem()->isEnabled());

    // Undo from any tile's menu: back in place, out of the trash, rescanned again.
    answers.Menu(ModalAnswers::Pick(map->UndoTrashItem()));
    RightClick("keep/");
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(s.Read("root/old/sub/b"), std::string(30000, 'b'));
    EXPECT_EQ(s.Listed("data/Trash/files"), 0);
    EXPECT_EQ(s.Listed("data/Trash/info"), 0);
    ASSERT_TRUE(WaitFor([&] { return RecordTree("old/") == oldTree && Settled(); }));
    EXPECT_EQ(form.State().TotalBytes, total);
    EXPECT_NE(Tree().FindPath(s / "root/old/sub/"), MapTree::kNone);
    EXPECT_EQ(form.Rows().RowCount(), 5);
    EXPECT_FALSE(map->UndoTrashItem()->isEnabled());
}

TEST_F(TrashWindowTest, TheDetailsListHasTheEntryAndTheRootHasItOff) {
    // The scan root: the entry is there but off.
    answers.Menu([this](QMenu* menu) {
        EXPECT_FALSE(map->TrashItem()->isEnabled());
        ModalAnswers::Escape()(menu);
    });
    const QRect root = map->View()->TileRect(Tree().Root());
    QTest::mouseClick(map->View(), Qt::RightButton, {}, {root.x() + 4, root.y() + 4});
    ASSERT_TRUE(answers.Done());

    // A subdirectory in the details pane's list of the root.
    map->View()->Select(Tree().Root());
    QTreeWidget* list = map->Details()->Largest();
    ASSERT_TRUE(WaitFor([&] { return list->topLevelItemCount() == 3; }));
    QTreeWidgetItem* other = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QStringLiteral("other"))
            other = list->topLevelItem(i);
    ASSERT_NE(other, nullptr);
    answers.Menu([this](QMenu* menu) {
        EXPECT_TRUE(map->TrashItem()->isEnabled());
        ModalAnswers::Pick(map->TrashItem())(menu);
    });
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    const QPoint at = list->visualItemRect(other).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("root/other"));
    ASSERT_TRUE(WaitFor([&] { return RecordTree("other/") == -1 && Settled(); }));
}

// Screenshots for a person to look at, on a real X server with a window manager (not run by
// ctest): TALVEK_SHOT_DIR=DIR bash tests/ui/boxes_wm.sh talvek_trash_qt_tests 'TrashOnScreen.*'
// writes DIR/trash-menu.png (the tile's menu) and DIR/trash-question.png (the question).
using TrashOnScreen = TrashWindowTest;

TEST_F(TrashOnScreen, TheMenuAndTheQuestionOverTheMap) {
    const char* dir = getenv("TALVEK_SHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "TALVEK_SHOT_DIR is not set";
    const auto shoot = [dir](const char* name) {
        QTest::qWait(300);  // the window manager frames and paints the new window
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + name);
    };
    map->move(0, 0);
    answers.Menu([&](QMenu* menu) {
        shoot("trash-menu.png");
        ModalAnswers::Pick(map->TrashItem())(menu);
    });
    answers.Box([&](QMessageBox* box) {
        shoot("trash-question.png");
        ModalAnswers::Press(QMessageBox::Cancel)(box);
    });
    RightClick("old/");
    ASSERT_TRUE(answers.Done());
}

}  // namespace
}  // namespace talvek
