// The sort and filter boxes, the threshold texts, and what a click does while the engine works.

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>

namespace talvek::test {
namespace {

// Drives the real form with clicks and key presses, then compares its rows with CliRows for the
// matching options and counts "Sorting done." lines to tell how many refreshes have run. The
// SortBoxes and Thresholds tests act on an idle form. The Reentrancy tests queue an action through
// During and then call StartScan or ClickBox, which turn the event loop while they work, so the
// action lands in the middle. The queueing has to come right before the call to be interrupted,
// because the next turn of the event loop takes it.
int SortingDone(ui::TForm1& form) { return CountEndingWith(ProtocolOf(form), "Sorting done."); }

TEST(SortBoxes, AClickRefreshesTwiceAndKeepsTheBoxesOpposite) {
    ScanTree t;
    auto form = ShowWindow();
    StartScan(*form, t.typed());
    ASSERT_EQ(SortingDone(*form), 1);

    ClickBox(form->Controls().rootsizesort);
    // The scan logged one line and the click adds two, 1 + 2 = 3: changing one box also changes
    // its partner, and each change refreshes.
    EXPECT_EQ(SortingDone(*form), 3);
    EXPECT_FALSE(form->Controls().rootsizesort->isChecked());
    EXPECT_TRUE(form->Controls().dirsizesort->isChecked());
    const auto byTree = RowsOf(*form);
    EXPECT_EQ(byTree, CliRows({"--tree"}, t.typed()));
    ASSERT_FALSE(byTree.empty());
    EXPECT_TRUE(byTree.front().ends_with(" KB " + t.root())) << "the root has the largest tree";

    ClickBox(form->Controls().dirsizesort);
    EXPECT_EQ(SortingDone(*form), 5);
    EXPECT_TRUE(form->Controls().rootsizesort->isChecked());
    EXPECT_FALSE(form->Controls().dirsizesort->isChecked());
    EXPECT_EQ(RowsOf(*form), CliRows({}, t.typed()));

    ClickBox(form->Controls().cb_show);
    EXPECT_EQ(SortingDone(*form), 6) << "the filter box has no partner";
    EXPECT_EQ(RowsOf(*form), CliRows({"--all"}, t.typed()));
    EXPECT_EQ(RowsOf(*form).size(), ScanTree::kDirectories);
}

TEST(SortBoxes, BeforeAnyScanOnlyLogTheEnd) {
    auto form = ShowWindow();
    ClickBox(form->Controls().cb_show);
    EXPECT_EQ(ProtocolOf(*form).size(), 1u);
    EXPECT_EQ(SortingDone(*form), 1);
    EXPECT_TRUE(RowsOf(*form).empty());
}

// The cases share one window and one scan, so each sets both texts before its clicks. Unreadable
// text becomes 1000 in Edit_gr and 1 in Edit_less; a leading blank, a plus sign and hexadecimal
// written as 0x10 or $2 are read, the last two giving 16 and 2. -1 and 0 are kept as they are.
TEST(Thresholds, UnreadableTextsFallBackAndTheRowsFollowTheBoxes) {
    ScanTree t;
    struct Case {
        const char *gr, *less, *shownGr, *shownLess;
    };
    const Case cases[] = {
        {"abc", "x", "1000", "1"}, {"", "1 ", "1000", "1"}, {" 1900", "+489", "1900", "489"},
        {"0x10", "$2", "16", "2"}, {"-1", "0", "-1", "0"},
    };
    auto form = ShowWindow();
    StartScan(*form, t.typed());
    for (const Case& c : cases) {
        form->Controls().Edit_gr->setText(QString::fromLatin1(c.gr));
        form->Controls().Edit_less->setText(QString::fromLatin1(c.less));
        // Two clicks put the filter back where it began, so the expected rows need no --all and
        // the next case starts from the same state.
        ClickBox(form->Controls().cb_show);  // off
        ClickBox(form->Controls().cb_show);  // on again
        EXPECT_EQ(form->Controls().Edit_gr->text().toStdString(), c.shownGr) << c.gr;
        EXPECT_EQ(form->Controls().Edit_less->text().toStdString(), c.shownLess) << c.less;
        EXPECT_TRUE(form->Controls().Edit_gr->isEnabled());
        EXPECT_TRUE(form->Controls().Edit_less->isEnabled());
        // CliRows gets the texts the boxes show afterwards, not the ones typed, so rows and boxes
        // have to agree on the value.
        EXPECT_EQ(RowsOf(*form), CliRows({"--gr", c.shownGr, "--less", c.shownLess}, t.typed()))
            << c.gr << " " << c.less;
    }
}

TEST(Thresholds, EnterRefreshesOnceWithTheTypedTextsAndLeavesTheBoxesAlone) {
    ScanTree t;
    auto form = ShowWindow();
    StartScan(*form, t.typed());
    ClickBox(form->Controls().rootsizesort);  // by tree size, so the boxes are not at their start
    struct Case {
        QLineEdit* edit;
        Qt::Key key;
        const char *gr, *less, *shownGr, *shownLess;
    };
    const Case cases[] = {
        {form->Controls().Edit_gr, Qt::Key_Return, "1900", "1", "1900", "1"},
        {form->Controls().Edit_less, Qt::Key_Enter, "1900", "600", "1900", "600"},
        {form->Controls().Edit_gr, Qt::Key_Enter, "x", "0x200", "1000", "512"},
    };
    for (const Case& c : cases) {
        form->Controls().Edit_gr->setText(QString::fromLatin1(c.gr));
        form->Controls().Edit_less->setText(QString::fromLatin1(c.less));
        const int before = SortingDone(*form);
        QTest::keyClick(c.edit, c.key);
        EXPECT_EQ(SortingDone(*form), before + 1) << c.gr << " " << c.less;
        EXPECT_EQ(form->Controls().Edit_gr->text().toStdString(), c.shownGr);
        EXPECT_EQ(form->Controls().Edit_less->text().toStdString(), c.shownLess);
        EXPECT_TRUE(form->Controls().dirsizesort->isChecked());
        EXPECT_FALSE(form->Controls().rootsizesort->isChecked());
        EXPECT_TRUE(form->Controls().cb_show->isChecked());
        EXPECT_EQ(RowsOf(*form),
                  CliRows({"--tree", "--gr", c.shownGr, "--less", c.shownLess}, t.typed()))
            << c.gr << " " << c.less;
    }
    // Other keys only edit.
    QTest::keyClick(form->Controls().Edit_gr, Qt::Key_5);
    EXPECT_EQ(form->Controls().Edit_gr->text(), QStringLiteral("10005"));
    // One line from the scan, two from the sort box and three from the Enter cases make 6, so the
    // digit added none.
    EXPECT_EQ(SortingDone(*form), 6);
}

// The sequential walk yields before every entry, and here at every yield, so the clicks queued
// below run at the first one.
class Reentrancy : public ::testing::Test {
  protected:
    void SetUp() override {
        form = ShowWindow();
        form->SetThreads(1);
        form->SetYieldInterval(std::chrono::milliseconds(0));
    }
    // A zero timer fires at the next turn of the event loop, whichever call makes it. With the
    // form as its context it no longer fires once the form is destroyed.
    void During(std::function<void()> click) { QTimer::singleShot(0, form.get(), click); }
    void ExpectNoDuplicates() {
        const auto rows = RowsOf(*form);
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
    }
    // Declared before the form, so it is destroyed after it and the scanned directories exist as
    // long as the window does.
    ScanTree t;
    std::unique_ptr<ui::TForm1> form;
};

TEST_F(Reentrancy, SecondStartDuringTheWalkRestartsOnceItUnwound) {
    During([&] { QTest::mouseClick(form->Controls().b_start, Qt::LeftButton); });
    StartScan(*form, t.typed());
    EXPECT_FALSE(form->Busy());
    EXPECT_FALSE(form->State().StopRequested) << "the restart ran to its end";
    EXPECT_EQ(form->State().Dirs.size(), ScanTree::kDirectories);
    EXPECT_EQ(RowsOf(*form), CliRows({}, t.typed()));
    EXPECT_EQ(SortingDone(*form), 1) << "the second run's protocol only";
}

TEST_F(Reentrancy, StopCancelsARestartAskedForDuringTheWalk) {
    During([&] {
        // The order matters: START asks for the restart first, and STOP then has a pending one to
        // cancel.
        QTest::mouseClick(form->Controls().b_start, Qt::LeftButton);
        QTest::mouseClick(form->Controls().Button2, Qt::LeftButton);
    });
    StartScan(*form, t.typed());
    // A run that reaches its end leaves this false, so a true value shows that no restart
    // followed.
    EXPECT_TRUE(form->State().StopRequested);
    EXPECT_TRUE(RowsOf(*form).empty());
}

TEST_F(Reentrancy, SortBoxDuringTheWalkAppliesToItsRefresh) {
    During([&] { ClickBox(form->Controls().rootsizesort); });
    StartScan(*form, t.typed());
    EXPECT_TRUE(form->Controls().dirsizesort->isChecked());
    EXPECT_EQ(RowsOf(*form), CliRows({"--tree"}, t.typed()));
    EXPECT_EQ(form->State().Dirs.size(), ScanTree::kDirectories);
}

TEST_F(Reentrancy, EnterInAThresholdDuringTheWalkAppliesToItsRefresh) {
    During([&] {
        form->Controls().Edit_gr->setText(QStringLiteral("1900"));
        QTest::keyClick(form->Controls().Edit_gr, Qt::Key_Return);
    });
    StartScan(*form, t.typed());
    EXPECT_FALSE(form->Busy());
    ExpectNoDuplicates();
    EXPECT_EQ(RowsOf(*form), CliRows({"--gr", "1900"}, t.typed()));
    EXPECT_EQ(SortingDone(*form), 1) << "the walk's own refresh read the typed text";
}

TEST_F(Reentrancy, SortBoxDuringARefreshRefreshesAgainAfterIt) {
    // The scan comes before During here, or the click would land in the walk instead of the
    // refresh below.
    StartScan(*form, t.typed());
    During([&] { ClickBox(form->Controls().rootsizesort); });
    ClickBox(form->Controls().cb_show);
    ExpectNoDuplicates();
    // Both changes show: --all from the filter click and --tree from the sort box clicked while
    // that refresh ran.
    EXPECT_EQ(RowsOf(*form), CliRows({"--tree", "--all"}, t.typed()));
    EXPECT_EQ(form->State().Dirs.size(), ScanTree::kDirectories);
}

TEST_F(Reentrancy, ExitDuringARefreshClosesOnceItReturned) {
    StartScan(*form, t.typed());
    bool busyAtExit = false;
    During([&] {
        // Records that the click really fell inside the refresh; an EXIT handled afterwards would
        // meet the other expectations too.
        busyAtExit = form->Busy();
        QTest::mouseClick(form->Controls().btExit, Qt::LeftButton);
    });
    ClickBox(form->Controls().cb_show);
    EXPECT_TRUE(busyAtExit);
    EXPECT_TRUE(form->State().Dirs.empty());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Reentrancy, ClosingDuringTheWalkStopsItAndRunsNothingMore) {
    During([&] {
        QTest::mouseClick(form->Controls().b_start,
                          Qt::LeftButton);  // a restart that must not come
        form->close();
    });
    StartScan(*form, t.typed());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->State().StopRequested);
    EXPECT_TRUE(RowsOf(*form).empty());
    EXPECT_EQ(SortingDone(*form), 1);
}

TEST_F(Reentrancy, ClosingDuringTheWalkEndsTheEventLoopWhenItUnwound) {
    bool walkReturned = false;
    // The scan starts from inside exec, so the loop is already running when the window closes. The
    // close is queued first and is taken by the walk's own turns of the event loop.
    QTimer::singleShot(0, form.get(), [&] {
        During([&] { form->close(); });
        StartScan(*form, t.typed());
        // Set after StartScan returns, so it shows that the walk had unwound before exec gave
        // control back.
        walkReturned = true;
    });
    QApplication::exec();  // returns only when the close has ended it
    EXPECT_TRUE(walkReturned);
    EXPECT_TRUE(form->State().StopRequested);
    EXPECT_TRUE(RowsOf(*form).empty());
}

}  // namespace
}  // namespace talvek::test
