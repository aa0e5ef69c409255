// Where the keyboard focus is after Enter has started a run or a refresh, which disables the box
// that had it.

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace talvek::test {
namespace {

// Having no focus widget gives "(none)", so a comparison can report it instead of following a null
// pointer.
std::string FocusName() {
    QWidget* w = QApplication::focusWidget();
    return w == nullptr ? "(none)" : w->objectName().toStdString();
}

std::unique_ptr<ui::TForm1> ActiveWindow() {
    auto form = ShowWindow();
    form->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the tests
    // wait for activation first.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
}

TEST(Focus, EnterLeavesItInTheBoxThatHadIt) {
    ScanTree t;
    auto form = ActiveWindow();
    form->SetThreads(1);  // yields before every entry: the check below runs inside the walk
    form->SetYieldInterval(std::chrono::milliseconds(0));
    form->Controls().DirectoryEdit1->SetPath(t.typed());
    form->Controls().DirectoryEdit1->setFocus();
    std::string duringWalk;
    // Queued before the key press, because the walk runs inside keyClick and the timer can only
    // fire when the walk yields.
    QTimer::singleShot(0, form.get(), [&] { duringWalk = FocusName(); });
    QTest::keyClick(form->Controls().DirectoryEdit1, Qt::Key_Return);
    ASSERT_EQ(RowsOf(*form), CliRows({}, t.typed()));
    EXPECT_NE(duringWalk, "DirectoryEdit1") << "disabled during the walk";
    EXPECT_EQ(FocusName(), "DirectoryEdit1");

    // These boxes get Key_Enter, the keypad's key, while the path box got Key_Return, so both
    // codes are covered.
    for (QLineEdit* edit : {form->Controls().Edit_gr, form->Controls().Edit_less}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Enter);
        EXPECT_EQ(FocusName(), edit->objectName().toStdString());
    }
}

TEST(Focus, StaysWhereTheUserPutItDuringTheRun) {
    ScanTree t;
    auto form = ActiveWindow();
    form->SetThreads(1);
    form->SetYieldInterval(std::chrono::milliseconds(0));
    form->Controls().DirectoryEdit1->SetPath(t.typed());
    form->Controls().DirectoryEdit1->setFocus();
    // Moves the focus in the middle of the walk, as a click would; the end of the run must not
    // take it back to the box.
    QTimer::singleShot(0, form.get(),
                       [&] { form->Controls().ListBox1->setFocus(Qt::MouseFocusReason); });
    QTest::keyClick(form->Controls().DirectoryEdit1, Qt::Key_Return);
    // Shows that the run is over: while the box is disabled it could not have the focus anyway,
    // and the next check would prove nothing.
    ASSERT_TRUE(form->Controls().DirectoryEdit1->isEnabled());
    EXPECT_EQ(FocusName(), "ListBox1");
}

}  // namespace
}  // namespace talvek::test
