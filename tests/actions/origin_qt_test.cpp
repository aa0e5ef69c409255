// The window's actions on a saved scan: refused on another machine's, destructive ones refused
// where the machine is unknown, and on this machine's the question says the list was read from
// a file. A walk makes the records this machine's again.

#include "platform/machine.h"
#include "store/save_format.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "ui/dir_actions.h"
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <chrono>

namespace talvek {
namespace {

using test::BoxSeen;
using test::ModalAnswers;
using ui::DirAction;

// The file name is there to be found in the boxes' text; no such file is written by the test.
store::SaveHeader SavedOn(const std::string& root, platform::Machine machine) {
    store::SaveHeader h;
    h.root = root;
    h.file = "/saves/web1.tvk";
    h.start = std::chrono::system_clock::now();
    h.machine = std::move(machine);
    return h;
}

// Takes one window through scans of several origins; each ShowSavedScan replaces the origin the
// actions are judged by. Answers are queued before the call that opens the box, because Do returns
// only once the box is closed.
TEST(SavedScanActions, RefusedWhereTheScanIsNotThisMachinesOne) {
    test::Scratch s;
    s.File("d/plain");
    s.Dir("empty");
    ui::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui::DirActions& actions = *form.findChild<ui::DirActions*>();
    ModalAnswers answers;
    const platform::Machine here = platform::ThisMachine();
    // Differs from this machine in the host and, where there is one, in the id: "ab12" becomes
    // "ab120". Without an id here, the other has none either, and the host alone tells them apart.
    const platform::Machine other{"elsewhere", here.id.empty() ? "" : here.id + "0"};
    // `refused` lists the actions that must show a box and change nothing; `rescan` is the answer
    // expected from MayRescan.
    const struct {
        const char* what;
        platform::Machine machine;
        std::vector<DirAction> refused;
        bool rescan;
    } cases[] = {
        {"another machine",
         other,
         {DirAction::Clear, DirAction::Delete, DirAction::Explore, DirAction::Console},
         false},
        {"no machine named", {}, {DirAction::Clear, DirAction::Delete}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DirList none;
        // An empty list is enough, since Do is given the root and the directory as arguments.
        form.ShowSavedScan(SavedOn(s.root(), c.machine), std::move(none));
        for (const DirAction action : c.refused) {
            SCOPED_TRACE(static_cast<int>(action));
            BoxSeen seen;
            answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
            // Delete is aimed at an empty directory and the others at one holding a file, so Clear
            // and Delete would each have something to remove if they were not refused.
            EXPECT_FALSE(
                actions.Do(action, s.root(), s / (action == DirAction::Delete ? "empty/" : "d/")));
            ASSERT_TRUE(answers.Done());
            EXPECT_TRUE(seen.text.contains("/saves/web1.tvk")) << seen.text.toStdString();
            // Comparing the two conditions also checks that the host is absent from the text when
            // no machine is named.
            EXPECT_EQ(seen.text.contains("elsewhere"), c.machine.host == "elsewhere");
            EXPECT_TRUE(s.Exists("d/plain"));
            EXPECT_TRUE(s.Exists("empty"));
        }
        // Only a refused rescan brings up a box to answer; where it is allowed, the check of
        // Unexpected() below covers a box that should not appear.
        if (!c.rescan) answers.Box(ModalAnswers::Press(QMessageBox::Ok));
        EXPECT_EQ(actions.MayRescan(), c.rescan);
        ASSERT_TRUE(answers.Done());
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }

    // This machine's scan: the question says where the list comes from; a walk's does not.
    DirList none;
    form.ShowSavedScan(SavedOn(s.root(), here), std::move(none));
    BoxSeen question;
    answers.Box(ModalAnswers::Press(QMessageBox::Cancel), &question);
    EXPECT_FALSE(actions.Do(DirAction::Clear, s.root(), s / "d/"));
    ASSERT_TRUE(answers.Done());
    const QString asked =
        QStringLiteral("Do you want to CLEAR folder:") + QString::fromStdString(s / "d/");
    // Only the start of the text is compared, because the scan's time follows and changes with
    // each run.
    EXPECT_TRUE(
        question.text.startsWith(asked + "\n\nThe list was read from /saves/web1.tvk, scanned "))
        << question.text.toStdString();
    // The same action, now confirmed: Do returns true and the file that Cancel left in place goes.
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    EXPECT_TRUE(actions.Do(DirAction::Clear, s.root(), s / "d/"));
    ASSERT_TRUE(answers.Done());
    EXPECT_FALSE(s.Exists("d/plain"));

    // Starts from the origin that refuses every action, so the question after START shows that the
    // walk replaced it.
    form.ShowSavedScan(SavedOn(s.root(), other), std::move(none));
    form.Controls().b_start->click();
    answers.Box(ModalAnswers::Press(QMessageBox::Cancel), &question);
    EXPECT_FALSE(actions.Do(DirAction::Delete, s.root(), s / "empty/"));
    ASSERT_TRUE(answers.Done());
    // The whole text is compared here, so a remaining sentence about the saved file would fail the
    // test.
    EXPECT_EQ(question.text, QStringLiteral("Do you want to DELETE folder:") +
                                 QString::fromStdString(s / "empty/"));
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join(" | ").toStdString();
}

}  // namespace
}  // namespace talvek
