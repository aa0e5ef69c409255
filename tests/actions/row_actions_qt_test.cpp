// The row menu, its actions and Copy All in the real window, on Qt's offscreen platform. Menus
// and boxes are answered from a timer (ModalAnswers); helper programs are stand-ins on PATH.

#include "results/rows.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/support/qt/window_waits.h"
#include "ui/form1.h"
#include "ui/row_actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace talvek {
namespace {

using test::BoxSeen;
using test::ModalAnswers;
using test::Scratch;
using test::StandIns;
using Lines = std::vector<std::string>;

// Fixed sizes and counts make two rows differ only in their path, so comparing whole row texts
// tells which directory a row stands for. The same text serves to fill the list and as the
// expected value.
std::string RowFor(const std::string& path) {
    std::string row;
    AppendRow(row, 5 * 1024, 7 * 1024, 3, 3, path);
    return row;
}

// The length is passed explicitly, so the conversion does not stop at a zero byte. Bytes that are
// not UTF-8 would come out as replacement characters, so exact byte comparisons do not go through
// here.
QString Text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), bytes.size()); }

// Tests wait this long plus 100 ms before checking that no menu came: a menu held back until a
// double click is ruled out would have opened by then.
int DoubleClickInterval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

class RowActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form.move(100, 60);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kWindowStateWaitMs));
        form.State().ScanRoot = s.root();
    }

    // One row per directory below the scratch root, in this order.
    void SetRows(const Lines& dirs) {
        // The old rows go first, so row numbers in a test match the order of `dirs`. The
        // directories need not exist: some tests list names they never create.
        form.Rows().Clear();
        std::vector<std::string> rows;
        for (const std::string& d : dirs) rows.push_back(RowFor(s / d));
        form.Rows().AddRows(rows);
    }

    QWidget* Viewport() { return form.Controls().ListBox1->viewport(); }
    // visualRect() gives viewport coordinates, which is why the mouse events are sent to
    // Viewport() and not to the list box itself.
    QPoint RowCentre(int row) {
        return form.Controls().ListBox1->visualRect(form.Rows().index(row)).center();
    }
    void Click(int row) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowCentre(row)); }
    // Selects `row` by a mouse click and leaves the row menu that follows with Esc.
    void SelectRow(int row) {
        // Queued before the click, so that the answer is ready however soon the menu opens.
        answers.Menu(ModalAnswers::Escape());
        Click(row);
        // In a helper, ASSERT_TRUE returns from the helper only; the calling test records the
        // failure but goes on.
        ASSERT_TRUE(answers.Done());
    }
    void ExpectNothingUnexpected(const char* when = "") {
        // Runs the event loop for a moment, so that a menu or box still pending can show itself
        // before the check.
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << when << ": " << answers.Unexpected().join(" | ").toStdString();
    }
    // Relies on the form having a RowActions among its child objects, direct or nested;
    // findChild() would otherwise give null.
    ui::RowActions& Actions() { return *form.findChild<ui::RowActions*>(); }

    // Members are destroyed in reverse order: the answers first, then the window, and the scratch
    // tree last, so the directories outlast the window that lists them.
    Scratch s;
    ui::TForm1 form;
    ModalAnswers answers;
};

TEST_F(RowActionsTest, MenuOpensAtThePressOnTheUsersSelectionChangesOnly) {
    s.Dir("a");
    s.Dir("b");
    s.Dir("c");
    SetRows({"a/", "b/", "c/"});
    ExpectNothingUnexpected("rows added");

    const QPoint press = RowCentre(1);
    const QPoint expected = Viewport()->mapToGlobal(press);
    QPoint opened;
    answers.Menu(ModalAnswers::Escape(), &opened);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, press);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(Actions().PopupPoint(), expected);
    EXPECT_EQ(form.State().Status.Get(), RowFor(s / "b/"));

    // The click that selected the row opened one menu, not one for the press and one for the
    // selection change.
    QTest::qWait(DoubleClickInterval() + 100);
    ExpectNothingUnexpected("click that selects");

    // A click on the row already selected opens the menu once more, at its own press.
    answers.Menu(ModalAnswers::Escape(), &opened);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, press + QPoint(3, 0));
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(opened, expected + QPoint(3, 0));
    QTest::qWait(DoubleClickInterval() + 100);
    ExpectNothingUnexpected("click on the selected row");

    // Other buttons select nothing (the menu is attached to no button) but move the point.
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, RowCentre(0));
    QTest::mouseClick(Viewport(), Qt::MiddleButton, {}, RowCentre(2));
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, press);  // on the selected row, too
    QTest::qWait(DoubleClickInterval() + 100);
    ExpectNothingUnexpected("other buttons");
    EXPECT_EQ(Actions().SelectedRow(), 1);
    EXPECT_EQ(Actions().PopupPoint().y(), expected.y());
    // A press beside the selected row does not take its menu away from it.
    QTest::mouseClick(Viewport(), Qt::MiddleButton, {}, RowCentre(2));
    EXPECT_EQ(Actions().PopupPoint().y(), expected.y());
    answers.Menu(ModalAnswers::Escape());
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, press + QPoint(3, 0));
    ASSERT_TRUE(answers.Done());

    // The keys move the selection too, and the menu opens at the row they chose, also after
    // the window has moved.
    const auto atRow = [&](int row) {
        const QRect r = form.Controls().ListBox1->visualRect(form.Rows().index(row));
        return QRect(Viewport()->mapToGlobal(r.topLeft()), r.size());
    };
    answers.Menu(ModalAnswers::Escape(), &opened);
    QTest::keyClick(form.Controls().ListBox1, Qt::Key_Down);
    ASSERT_TRUE(answers.Done());
    EXPECT_TRUE(atRow(2).contains(opened)) << opened.x() << "," << opened.y();
    EXPECT_EQ(form.State().Status.Get(), RowFor(s / "c/"));
    form.move(form.pos() + QPoint(250, 120));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Viewport()->mapToGlobal(QPoint()) != expected - press; }));
    answers.Menu(ModalAnswers::Escape(), &opened);
    QTest::keyClick(form.Controls().ListBox1, Qt::Key_Up);
    ASSERT_TRUE(answers.Done());
    EXPECT_TRUE(atRow(1).contains(opened)) << opened.x() << "," << opened.y();

    // The program's own changes of the rows open nothing.
    std::vector<std::string> more{RowFor(s / "d/")};
    form.Rows().AddRows(more);
    ExpectNothingUnexpected("rows added");
    form.Rows().RemoveRow(0);
    ExpectNothingUnexpected("row removed");
    SetRows({"a/", "b/"});
    ExpectNothingUnexpected("rows replaced");
}

TEST_F(RowActionsTest, ClickOnTheRowTheMenuWasLeftOnOpensItAgain) {
    s.Dir("a");
    s.Dir("b");
    SetRows({"a/", "b/"});
    SelectRow(0);
    // After Esc, the same row: the menu again, and again.
    for (int i = 0; i < 2; ++i) {
        answers.Menu(ModalAnswers::Escape());
        Click(0);
        ASSERT_TRUE(answers.Done()) << i;
    }
    // A double click on the selected row explores; its first press opens no menu.
    StandIns bin;
    bin.Add("xdg-open");
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowCentre(0));
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, RowCentre(0));
    QTest::qWait(DoubleClickInterval() + 100);
    const Lines explored = bin.Log("xdg-open");  // its working directory, then its argument
    // Fatal, because the next line reads the second entry.
    ASSERT_EQ(explored.size(), 2u);
    EXPECT_EQ(explored[1], s / "a/");
    ExpectNothingUnexpected("double click");
    // A selection the program made (the view moves it along as a row goes) is still the user's
    // to click.
    form.Rows().RemoveRow(0);
    // With "a/" gone, index 0 is the row of "b/". Selecting through the model stands for a change
    // the user did not make, so no menu may follow it.
    form.Controls().ListBox1->selectionModel()->select(form.Rows().index(0),
                                                       QItemSelectionModel::ClearAndSelect);
    ExpectNothingUnexpected("program's selection");
    answers.Menu(ModalAnswers::Escape());
    Click(0);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(form.State().Status.Get(), RowFor(s / "b/"));
}

TEST_F(RowActionsTest, ChosenItemRunsAfterTheMenuHasClosed) {
    s.Dir("a");
    SetRows({"a/"});
    bool menuOpenDuringBox = true;
    // Answers are queued in the order they are needed: the menu's first, then that of the box the
    // chosen item brings up.
    answers.Menu(ModalAnswers::Pick(form.Controls().Clear1));
    answers.Box([&](QMessageBox* box) {
        // The flag starts as true, so the test also fails if this answer never runs.
        menuOpenDuringBox = form.Controls().PopupMenu1->isVisible();
        box->button(QMessageBox::Cancel)->click();
    });
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowCentre(0));
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(menuOpenDuringBox);
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, ActionsNeedASelectedRowThatHoldsTheScanRoot) {
    s.File("a/f");
    // No row: a double click and every item do nothing.
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    // trigger() runs an item without the menu, so each action's own check for a selected row is
    // tested. No answer is queued, and a box would count as unexpected.
    for (QAction* item : {form.Controls().Explore1, form.Controls().Can1, form.Controls().Clear1,
                          form.Controls().Delete1})
        item->trigger();
    ExpectNothingUnexpected();

    // Rows, none selected: SelectedRow is the last row, which is not selected.
    SetRows({"a/"});
    // SelectedRow() gives 0 here although nothing is selected, so a valid row number alone must
    // not be enough for Clear or Delete to act.
    EXPECT_EQ(Actions().SelectedRow(), 0);
    for (QAction* item : {form.Controls().Clear1, form.Controls().Delete1}) item->trigger();
    ExpectNothingUnexpected();

    // A row selected, but the scan root changed since (a START that failed its drive check).
    SelectRow(0);
    form.State().ScanRoot = "/elsewhere/";
    for (QAction* item : {form.Controls().Clear1, form.Controls().Delete1}) item->trigger();
    ExpectNothingUnexpected();
    EXPECT_TRUE(s.Exists("a/f"));
}

TEST_F(RowActionsTest, ScanRootIsFoundWhateverItsAsciiCaseAndTheRowsPathIsUsed) {
    s.Dir("Keep/Empty");
    SetRows({"Keep/Empty/"});
    QString root = Text(s.root()).toUpper();
    // The upper-case root names no real directory. The delete can succeed only if the root is
    // matched without regard to case and the path is then taken from the row.
    form.State().ScanRoot = root.toStdString();  // /TMP/TALVEK-ACTIONS-XXXXXX/: no such place
    BoxSeen seen;
    answers.Menu(ModalAnswers::Pick(form.Controls().Delete1));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    Click(0);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(seen.text, "Do you want to DELETE folder:" + Text(s / "Keep/Empty/"));
    EXPECT_FALSE(s.Exists("Keep/Empty"));
    ExpectNothingUnexpected();
}

// The fixture Clear must get exactly right.
void MakeClearTree(const Scratch& s) {
    // One entry for each case: a plain file, a hidden one, a link whose target lies outside `d`,
    // and a file in a subdirectory. Clear must remove the first two and the link itself, but
    // neither the link's target nor the nested file.
    s.File("d/plain");
    s.File("d/.hidden");
    s.File("elsewhere/target", "keep me");
    s.Link("d/link", s / "elsewhere/target");
    s.File("d/sub/inner");
}

TEST_F(RowActionsTest, ClearAsksFirstAndOnlyOkDeletes) {
    MakeClearTree(s);
    SetRows({"d/"});
    SelectRow(0);
    const std::pair<const char*, std::function<void(QMessageBox*)>> refusals[] = {
        {"Cancel", ModalAnswers::Press(QMessageBox::Cancel)},
        {"Esc", ModalAnswers::EscapeKey()},
        {"close box", ModalAnswers::CloseBox()},
    };
    // The row stays selected through all three refusals, so each round asks again about the same
    // untouched directory.
    for (const auto& [how, answer] : refusals) {
        BoxSeen seen;
        answers.Box(answer, &seen);
        form.Controls().Clear1->trigger();
        ASSERT_TRUE(answers.Done()) << how;
        EXPECT_EQ(seen.title, "Warning");
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.text, "Do you want to CLEAR folder:" + Text(s / "d/"));
        EXPECT_EQ(seen.buttons, (QStringList{"OK", "Cancel"}));
        // Enter would accept and Esc would refuse; the two roles are checked separately because
        // they belong to different buttons.
        EXPECT_EQ(seen.defaultButton, "OK");
        EXPECT_EQ(seen.escapeButton, "Cancel");
        for (const char* kept : {"d/plain", "d/.hidden", "d/link", "d/sub/inner"})
            EXPECT_TRUE(s.Exists(kept)) << how << ": " << kept;
    }
    ExpectNothingUnexpected();

    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    form.Controls().Clear1->trigger();
    ASSERT_TRUE(answers.Done());
    for (const char* gone : {"d/plain", "d/.hidden", "d/link"})
        EXPECT_FALSE(s.Exists(gone)) << gone;
    for (const char* kept : {"d/sub/inner", "elsewhere/target"})
        EXPECT_TRUE(s.Exists(kept)) << kept;
    // Clear empties the directory but leaves it in place, so its row stays in the list, unlike
    // after Delete.
    EXPECT_EQ(form.Rows().RowCount(), 1);
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, ClearRefusesADirectorySwappedForALinkAfterTheQuestion) {
    MakeClearTree(s);
    s.File("victim/precious");
    SetRows({"d/"});
    SelectRow(0);
    answers.Box([&](QMessageBox* box) {
        // The swap happens while the question is open: the user says yes to a real directory, and
        // by the time the deletion starts its name belongs to a link to `victim`.
        ASSERT_EQ(rename((s / "d").c_str(), (s / "moved").c_str()), 0);
        s.Link("d", s / "victim");
        box->button(QMessageBox::Ok)->click();
    });
    BoxSeen error;
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &error);
    form.Controls().Clear1->trigger();
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(error.title, "TALVEK");
    EXPECT_EQ(error.icon, QMessageBox::NoIcon);
    // ENOTDIR is 20 on Linux, so the box reads "Error:20".
    EXPECT_EQ(error.text, "Error:" + QString::number(ENOTDIR));
    EXPECT_EQ(error.buttons, QStringList{"OK"});
    EXPECT_EQ(error.escapeButton, "OK");
    EXPECT_TRUE(s.Exists("victim/precious"));
    // The original directory, now under its new name, must keep its files too: a refusal deletes
    // nothing on either side.
    EXPECT_TRUE(s.Exists("moved/plain"));
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, DeleteRemovesAnEmptyDirectoryAndItsRowOnly) {
    s.Dir("empty");
    s.File("full/f");
    // "z/" is never created on disk; it is there to show that the row after the deleted one
    // survives and moves up to index 1.
    SetRows({"full/", "empty/", "z/"});
    answers.Menu(ModalAnswers::Pick(form.Controls().Delete1));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    Click(1);
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("empty"));
    ASSERT_EQ(form.Rows().RowCount(), 2);
    EXPECT_EQ(form.Rows().Row(0), RowFor(s / "full/"));
    EXPECT_EQ(form.Rows().Row(1), RowFor(s / "z/"));
    // Taking the row away moved the selection: that is no click, so no menu.
    ExpectNothingUnexpected();

    BoxSeen error;
    answers.Menu(ModalAnswers::Pick(form.Controls().Delete1));
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    // A third answer is needed here: after the menu and the question, the refused removal brings
    // up the error box.
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &error);
    Click(0);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(error.title, "Error");
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.text, "Can't DELETE or Not EMPTY folder:" + Text(s / "full/"));
    EXPECT_EQ(error.buttons, QStringList{"OK"});
    EXPECT_TRUE(s.Exists("full/f"));
    EXPECT_EQ(form.Rows().RowCount(), 2);
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, DeleteKeepsTheRowsARefreshWroteDuringTheQuestion) {
    s.Dir("empty");
    SetRows({"x/", "empty/"});
    answers.Menu(ModalAnswers::Pick(form.Controls().Delete1));
    answers.Box([&](QMessageBox* box) {
        // The row asked about was at index 1, where "q/" now stands. Removing a row by the
        // remembered index would drop "q/", so the count must stay 3.
        SetRows({"p/", "q/", "r/"});  // the auto-start's refresh, say
        box->button(QMessageBox::Ok)->click();
    });
    Click(1);
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("empty"));  // the directory the user said yes to
    ASSERT_EQ(form.Rows().RowCount(), 3);
    EXPECT_EQ(form.Rows().Row(1), RowFor(s / "q/"));
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, CopyAllPutsEveryRowsBytesWithCrLf) {
    s.Dir("x");
    // These bytes are not valid UTF-8. A copy that passed through QString would change them, so
    // the test compares raw bytes.
    const std::string odd = "bad \xFF\xFE name/";
    SetRows({"x/", odd});
    // Gives the clipboard other content first, so that a button that did nothing could not pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
    form.Controls().b_copy_all->click();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray bytes = data->data(QStringLiteral("text/plain"));
    EXPECT_EQ(bytes.toStdString(), RowFor(s / "x/") + "\r\n" + RowFor(s / odd) + "\r\n");
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});

    form.Rows().Clear();
    // With no rows, Copy All must still replace the clipboard, leaving it empty rather than
    // keeping the previous rows.
    form.Controls().b_copy_all->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data("text/plain").isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, ExploreAndConsoleStartTheirProgramsInTheDirectory) {
    // Quotes, a blank and $(x) would be altered if the path went through a shell unquoted; the log
    // must show the name unchanged.
    const std::string name = "it's \"odd\" $(x)";
    s.Dir(name);
    SetRows({name + "/"});
    char cwd[4096];
    // The file manager is expected to start in this process's own directory and get the path as
    // its argument, so the current directory is the first line of its log.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

    StandIns bin;  // no gdbus there: the D-Bus call is not tried
    bin.Add("xdg-open");
    bin.Add("x-terminal-emulator");
    answers.Menu(ModalAnswers::Pick(form.Controls().Explore1));
    Click(0);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(bin.Log("xdg-open"), (Lines{cwd, s / (name + "/")}));

    // Drops the first run's log, so the next check sees only what the double click started.
    bin.Forget("xdg-open");
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, RowCentre(0));  // the row is selected
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(bin.Log("xdg-open"), (Lines{cwd, s / (name + "/")}));

    form.Controls().Can1->trigger();
    ASSERT_TRUE(answers.Done());
    // The terminal gets no argument: it is started in the row's directory, and the path it reports
    // for that has no trailing separator.
    EXPECT_EQ(bin.Log("x-terminal-emulator"), Lines{s / name});
    ExpectNothingUnexpected();
}

TEST_F(RowActionsTest, AFailedHelperShowsItsCode) {
    s.Dir("a");
    SetRows({"a/"});
    SelectRow(0);
    StandIns bin;
    bin.Add("xdg-open", 3);
    struct Case {
        QAction* item;
        int code;
    };
    for (const Case& c : {Case{form.Controls().Explore1, 3}, Case{form.Controls().Can1, ENOENT}}) {
        BoxSeen seen;
        answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
        c.item->trigger();
        ASSERT_TRUE(answers.Done());
        EXPECT_EQ(seen.title, "TALVEK");
        EXPECT_EQ(seen.text, "Error:" + QString::number(c.code));
    }
    ExpectNothingUnexpected();
}

}  // namespace
}  // namespace talvek
