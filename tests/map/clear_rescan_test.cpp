// A Clear or Delete from the list rescans its directory whether the map is open or not: the
// records, the rows, the total and a map opened later show the disk as it is, and the rows of
// the directories the action did not touch stay byte for byte.

#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/form1.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <map>
#include <string>

namespace talvek {
namespace {

using test::ModalAnswers;
using test::WaitFor;

class ClearRescanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.File("keep/k", std::string(50000, 'k'));  // the widest root size before and after
        s.File("keep/deep/d", std::string(7000, 'd'));
        s.File("clear/c", std::string(30000, 'c'));
        s.File("clear/sub/x", std::string(3000, 'x'));
        s.Dir("gone");
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        test::ClickBox(form.Controls().cb_show);  // every directory gets a row
        test::StartScan(form, s.root().substr(0, s.root().size() - 1));
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() == 6; }));
    }
    void TearDown() override {
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }
    // The rows by the directory they end with.
    std::map<std::string, std::string> RowsByDir() {
        std::map<std::string, std::string> out;
        for (const std::string& row : form.Rows().AllRows())
            out[row.substr(row.find(s.root()))] = row;
        return out;
    }
    // Picks `item` in the menu of the directory's row, then OK in its question.
    void FromList(QAction* item, const std::string& rel) {
        const std::string path = s / rel;
        int row = -1;
        for (int i = 0; i < form.Rows().RowCount(); ++i)
            if (form.Rows().Row(i).ends_with(" " + path)) row = i;
        ASSERT_GE(row, 0) << rel;
        answers.Menu(ModalAnswers::Pick(item));
        answers.Box(ModalAnswers::Press(QMessageBox::Ok));
        auto* list = form.Controls().ListBox1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(form.Rows().index(row)).center());
        ASSERT_TRUE(answers.Done());
    }

    test::Scratch s;
    ui::TForm1 form;
    ModalAnswers answers;
};

TEST_F(ClearRescanTest, WithTheMapClosedTheRowsTheTotalAndALaterMapFollow) {
    const int64_t total = form.State().TotalBytes;
    const auto before = RowsByDir();
    FromList(form.Controls().Clear1, "clear/");
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.State().TotalBytes == total - 30000; }));
    auto after = RowsByDir();
    ASSERT_EQ(after.size(), before.size());
    for (const char* untouched : {"keep/", "keep/deep/", "clear/sub/", "gone/"})
        EXPECT_EQ(after[s / untouched], before.at(s / untouched)) << untouched;
    EXPECT_NE(after[s / "clear/"], before.at(s / "clear/"));
    EXPECT_TRUE(after[s / "clear/"].find(" 0 KB ") != std::string::npos) << after[s / "clear/"];
    EXPECT_NE(after[s.root()], before.at(s.root()));
    // The protocol tells the new total.
    const auto protocol = test::ProtocolOf(form);
    EXPECT_EQ(test::CountEndingWith(protocol,
                                    "Total bytes:" + std::to_string(total - 30000) + "  (0 MB )"),
              1);

    FromList(form.Controls().Delete1, "gone/");
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && form.Rows().RowCount() == 5; }));
    after = RowsByDir();
    EXPECT_EQ(after.count(s / "gone/"), 0u);
    for (const char* untouched : {"keep/", "keep/deep/", "clear/sub/"})
        EXPECT_EQ(after[s / untouched], before.at(s / untouched)) << untouched;

    // A map opened now shows the disk as it is.
    QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return form.Map()->Tree() != nullptr; }));
    const MapTree& tree = *form.Map()->Tree();
    EXPECT_EQ(tree.TreeSize(tree.Root()), total - 30000);
    EXPECT_EQ(tree.TreeSize(tree.FindPath(s / "clear/")), 3000);
    EXPECT_EQ(tree.FindPath(s / "gone/"), MapTree::kNone);
}

}  // namespace
}  // namespace talvek
