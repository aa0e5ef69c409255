// START from its three sources, the drive check's box, STOP, EXIT and closing the window.

#include "tests/support/qt/modal_answers.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace talvek::test {
namespace {

// A complete run's protocol: start, volume, size, free, root, end, total, sorting done.
void ExpectCompleteProtocol(const std::vector<std::string>& lines, const std::string& root) {
    // ASSERT leaves only this helper, so a wrong count skips the indexing below while the calling
    // test goes on.
    ASSERT_EQ(lines.size(), 8u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[1].starts_with("Volume ID:"));
    EXPECT_TRUE(lines[2].starts_with("Disk size:"));
    EXPECT_TRUE(lines[3].starts_with("Disk free:"));
    EXPECT_EQ(lines[4], root);
    EXPECT_TRUE(lines[5].ends_with(")"));
    EXPECT_TRUE(lines[6].starts_with("Total bytes:"));
    EXPECT_TRUE(lines[7].ends_with(") Sorting done."));
}

TEST(Start, EnterInTheDirectoryBoxStartsLikeTheButton) {
    ScanTree t;
    // Qt tells the main Return key from the keypad's Enter; each gets a fresh window so that
    // neither run leans on the other's state.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto form = ShowWindow();
        form->Controls().DirectoryEdit1->SetPath(t.typed());
        QTest::keyClick(form->Controls().DirectoryEdit1, key);
        EXPECT_EQ(form->Controls().DirectoryEdit1->text().toStdString(), t.typed())
            << "Enter was typed";
        ExpectCompleteProtocol(ProtocolOf(*form), t.root());
        EXPECT_EQ(RowsOf(*form), CliRows({}, t.typed()));
        EXPECT_TRUE(form->Controls().DirectoryEdit1->isEnabled());
        EXPECT_TRUE(form->Controls().btExit->isEnabled());
    }
}

TEST(Start, RelativePathShowsNoDriveBoxAndLeavesTheBoxesDisabled) {
    ScanTree t;
    auto form = ShowWindow();
    StartScan(*form, t.typed());
    // A full run comes first so that there are rows to lose when the next START fails.
    const auto previousRows = RowsOf(*form);
    QString title, text;
    // Starting values that no correct box gives, so a box that never appears fails the
    // expectations below.
    int buttons = -1;
    bool noIcon = false;
    ModalAnswers answers;
    // Set up ahead of StartScan, because the message box holds that call until it is answered.
    answers.Modal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        noIcon = box->icon() == QMessageBox::NoIcon;
        QTest::keyClick(box, Qt::Key_Escape);  // Esc answers the only button
    });
    StartScan(*form, "docs");
    EXPECT_EQ(text, QStringLiteral("ERROR: No Drive"));
    EXPECT_EQ(title, QStringLiteral("TALVEK"));
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(noIcon);
    EXPECT_EQ(ProtocolOf(*form).size(), 1u) << "only the start time";
    EXPECT_EQ(RowsOf(*form), previousRows) << "the rows of the previous run stay";
    // No refresh follows the failed check, so the directory box stays disabled until STOP.
    EXPECT_FALSE(form->Controls().DirectoryEdit1->isEnabled());
    EXPECT_FALSE(form->Controls().btExit->isEnabled());
    QTest::mouseClick(form->Controls().Button2, Qt::LeftButton);
    EXPECT_TRUE(form->Controls().DirectoryEdit1->isEnabled());
    EXPECT_FALSE(form->Controls().btExit->isEnabled()) << "EXIT comes back with the next refresh";
}

TEST(Stop, DuringTheWalkLeavesTheListEmptyAndTheProtocolComplete) {
    ScanTree t;
    auto form = ShowWindow();
    form->SetThreads(1);  // yields before every entry, so the click below comes at the first
    form->SetYieldInterval(std::chrono::milliseconds(0));
    // Queued before the scan, as StartScan returns only after the whole run; the walk's own turns
    // of the event loop deliver the click.
    QTimer::singleShot(0, form->Controls().Button2,
                       [&] { QTest::mouseClick(form->Controls().Button2, Qt::LeftButton); });
    StartScan(*form, t.typed());
    EXPECT_TRUE(form->State().StopRequested);
    EXPECT_TRUE(RowsOf(*form).empty());
    ExpectCompleteProtocol(ProtocolOf(*form), t.root());
    EXPECT_LT(form->State().TotalBytes, 9000300) << "the walk went on after STOP";
    // STOP holds until the next START: a refresh makes no rows.
    ClickBox(form->Controls().cb_show);
    EXPECT_TRUE(RowsOf(*form).empty());
    // One line from the stopped run and one from the box click: a refresh logs its end even when
    // it makes no rows.
    EXPECT_EQ(CountEndingWith(ProtocolOf(*form), "Sorting done."), 2);
    StartScan(*form, t.typed());
    // START clears the stop and rows come back. The filter click above still counts, though it
    // made no rows then, hence --all.
    EXPECT_EQ(RowsOf(*form), CliRows({"--all"}, t.typed()));
}

TEST(Exit, EmptiesTheRecordsAndClosesTheWindow) {
    ScanTree t;
    auto form = ShowWindow();
    StartScan(*form, t.typed());
    // Makes sure there are records, so that finding none after EXIT means they were dropped.
    ASSERT_EQ(form->State().Dirs.size(), ScanTree::kDirectories);
    QTest::mouseClick(form->Controls().btExit, Qt::LeftButton);
    EXPECT_TRUE(form->State().Dirs.empty());
    EXPECT_FALSE(form->isVisible());
}

TEST(Exit, IsDisabledWhileTheWalkRuns) {
    ScanTree t;
    auto form = ShowWindow();
    form->SetThreads(1);  // yields before every entry, so the click below comes at the first
    form->SetYieldInterval(std::chrono::milliseconds(0));
    // Both begin true, so the expectations fail if the callback never runs.
    bool exitEnabled = true, boxEnabled = true;
    // The state is sampled in the middle of the walk, because both controls are enabled again by
    // the time StartScan returns.
    QTimer::singleShot(0, form.get(), [&] {
        exitEnabled = form->Controls().btExit->isEnabled();
        boxEnabled = form->Controls().DirectoryEdit1->isEnabled();
    });
    StartScan(*form, t.typed());
    EXPECT_FALSE(exitEnabled);
    EXPECT_FALSE(boxEnabled);
    EXPECT_TRUE(form->Controls().btExit->isEnabled());
    EXPECT_TRUE(form->Controls().DirectoryEdit1->isEnabled());
}

}  // namespace
}  // namespace talvek::test
