// Resizing, the focus order, the protocol pane, the status line and the directory chooser.

#include "tests/support/qt/modal_answers.h"
#include "ui/directory_chooser.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace talvek::test {
namespace {

// Compares each control with its own place before the resize, then returns to the first size to
// show that nothing has drifted.
TEST(Layout, ResizeMovesTheAnchoredControlsAndStretchesTheList) {
    auto form = ShowWindow();
    const ui::Form1Controls& c = form->Controls();
    ASSERT_EQ(form->size(), QSize(598, 469));
    // The window's height less the list's: 469 - 209 = 260. It stays the same when both grow by
    // 100, to 569 and 309.
    EXPECT_EQ(form->ListHeightMargin(), 260);
    struct Expect {
        QWidget* widget;
        int dx, dy;  // how far it moves with a window 40 px wider and 100 px taller
    };
    // Three groups: the top left stays, the buttons at the right follow the right edge, and the
    // filter and copy controls follow the bottom right corner. The list is checked apart, as it
    // grows instead of moving.
    const Expect moves[] = {
        {c.DirectoryEdit1, 0, 0}, {c.Memo1, 0, 0},         {c.Label1, 0, 0},
        {c.rootsizesort, 0, 0},   {c.dirsizesort, 0, 0},   {c.b_start, 40, 0},
        {c.Button2, 40, 0},       {c.btExit, 40, 0},       {c.cb_show, 40, 100},
        {c.Label2, 40, 100},      {c.Edit_gr, 40, 100},    {c.Label3, 40, 100},
        {c.Edit_less, 40, 100},   {c.b_copy_all, 40, 100}, {c.b_map, 40, 100},
    };
    // Copied before the resize, since geometry() gives the current place.
    std::vector<QRect> before;
    for (const Expect& m : moves) before.push_back(m.widget->geometry());
    const QRect list = c.ListBox1->geometry();
    EXPECT_EQ(list, QRect(8, 226, 489, 209));

    form->resize(598 + 40, 469 + 100);
    for (size_t i = 0; i < std::size(moves); ++i)
        EXPECT_EQ(moves[i].widget->geometry(), before[i].translated(moves[i].dx, moves[i].dy))
            << moves[i].widget->objectName().toStdString();
    EXPECT_EQ(c.ListBox1->geometry(), QRect(8, 226, 489 + 40, 209 + 100));

    form->resize(598, 469);
    EXPECT_EQ(c.ListBox1->geometry(), list);
    // Fixed numbers catch a wrong starting place, which the comparison of offsets above would
    // miss. The list ends at x = 8 + 489 = 497, clear of these buttons at 512.
    EXPECT_EQ(c.b_copy_all->geometry(), QRect(512, 330, 57, 33));
    EXPECT_EQ(c.b_map->geometry(), QRect(512, 372, 57, 33));
}

TEST(Layout, TheDesignSizeIsTheSmallest) {
    auto form = ShowWindow();
    // Too small both ways, one pixel too narrow, and one pixel too low. Each dimension is held on
    // its own: 597 x 900 becomes 598 x 900, and 900 x 468 becomes 900 x 469.
    for (const QSize asked : {QSize(400, 300), QSize(597, 900), QSize(900, 468)}) {
        form->resize(asked);
        EXPECT_EQ(form->size(), asked.expandedTo(QSize(598, 469))) << asked.width();
        // Every control inside the window, and the protocol pane clear of the filter group.
        for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible()) continue;
            EXPECT_TRUE(form->rect().contains(w->geometry()))
                << w->objectName().toStdString() << " at " << asked.width();
        }
        for (QWidget* w : std::initializer_list<QWidget*>{
                 form->Controls().cb_show, form->Controls().Edit_gr, form->Controls().b_copy_all})
            EXPECT_FALSE(form->Controls().Memo1->geometry().intersects(w->geometry()))
                << w->objectName().toStdString();
    }
}

TEST(Layout, TabVisitsTheControlsInTheirOrder) {
    auto form = ShowWindow();
    // b_start stands at both ends, so the last of the twelve key presses also checks that Tab
    // wraps around.
    const char* order[] = {"b_start",      "Button2",        "ListBox1",   "btExit",
                           "cb_show",      "Edit_gr",        "Edit_less",  "dirsizesort",
                           "rootsizesort", "DirectoryEdit1", "b_copy_all", "b_map",
                           "b_start"};
    form->Controls().b_start->setFocus();
    ASSERT_TRUE(WaitFor([&] { return form->Controls().b_start->hasFocus(); }));
    for (size_t i = 1; i < std::size(order); ++i) {
        // The key goes to whatever has the focus now, so each step starts where the last one
        // ended. The assertion after it keeps the next press from going to a null widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[i]) << i;
    }
}

TEST(ProtocolPane, TakesNoInputShowsLimeAndFollowsTheNewestLine) {
    auto form = ShowWindow();
    EXPECT_FALSE(form->Controls().Memo1->isEnabled());
    // The pane is disabled, so the colours of the palette's Disabled group are the ones drawn.
    // Qt::green is the full 00ff00, the colour that CSS calls lime.
    EXPECT_EQ(form->Controls().Memo1->palette().color(QPalette::Disabled, QPalette::Text),
              QColor(Qt::green));
    for (int i = 0; i < 300; ++i) form->State().Log.Add("line " + std::to_string(i));
    QScrollBar* bar = form->Controls().Memo1->verticalScrollBar();
    // Without this the next check would mean little: a bar with nothing to scroll has both its
    // value and its maximum at 0.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(form->Controls().Memo1->Lines().size(), 300);
    form->State().Log.Clear();
    EXPECT_TRUE(form->Controls().Memo1->Lines().isEmpty());
}

TEST(StatusLine, ShowsTheStatusTextOnlyOnTheTimersTick) {
    auto form = ShowWindow();
    EXPECT_EQ(form->Controls().Label1->text(), QStringLiteral("   "));
    EXPECT_EQ(form->Controls().Timer1->interval(), 1000);
    // No events are processed between this and the next check, so the timer cannot have fired yet.
    form->State().Status.Set("/srv/data/........");
    EXPECT_EQ(form->Controls().Label1->text(), QStringLiteral("   ")) << "shown before the tick";
    // Three seconds leave room for more than one tick of the 1000 ms timer on a slow machine.
    ASSERT_TRUE(
        WaitFor([&] { return form->Controls().Label1->text() == "/srv/data/........"; }, 3000));
    EXPECT_GE(form->Controls().Label1->width(), form->Controls().Label1->sizeHint().width())
        << "text cut off";
}

// Opens the chooser with Alt+Down, checks where it starts, and accepts `choose`.
std::string Choose(ui::TForm1& form, const QString& choose, QString* startedAt) {
    // Must be set up before the key press, which does not return until the chooser has closed; the
    // path read at the end is therefore the result of the choice.
    ModalAnswers answers;
    answers.Modal([&](QWidget* w) {
        auto* dialog = qobject_cast<ui::DirectoryChooser*>(w);
        ASSERT_NE(dialog, nullptr);
        *startedAt = dialog->Directory();
        // Comes after the starting directory has been read, which this call replaces.
        dialog->SetDirectory(choose);
        dialog->accept();
    });
    QTest::keyClick(form.Controls().DirectoryEdit1, Qt::Key_Down, Qt::AltModifier);
    return form.Controls().DirectoryEdit1->Path();
}

TEST(DirectoryChooser, StartsAtTheBoxOrTheCurrentDirectoryAndWritesTheChoice) {
    ScanTree t;
    auto form = ShowWindow();
    QString started;
    // The order of the two calls matters: the first finds no directory in the box and starts at
    // the current one, and the second starts at what the first has chosen.
    EXPECT_EQ(Choose(*form, QString::fromStdString(t.root() + "big"), &started), t.root() + "big");
    EXPECT_EQ(started, QDir::currentPath()) << "from \"Select Directory\"";
    EXPECT_EQ(Choose(*form, QStringLiteral("/"), &started), "/");
    EXPECT_EQ(started, QString::fromStdString(t.root() + "big"));
    EXPECT_FALSE(form->Controls().DirectoryEdit1->acceptDrops());
}

TEST(DirectoryChooser, EnterTakesTheHighlightedDirectoryEscKeepsTheBox) {
    ScanTree t;
    auto form = ShowWindow();
    const struct {
        Qt::Key key;
        std::string box;
    } cases[] = {{Qt::Key_Escape, t.typed()}, {Qt::Key_Return, t.root() + "mid"}};
    for (const auto& c : cases) {
        // Put back for each case, so that a choice from an earlier one cannot pass for the result.
        form->Controls().DirectoryEdit1->SetPath(t.typed());
        ModalAnswers answers;
        answers.Modal([&](QWidget* w) {
            auto* dialog = qobject_cast<ui::DirectoryChooser*>(w);
            ASSERT_NE(dialog, nullptr);
            // Both cases highlight the same directory, so only the key decides whether it reaches
            // the box.
            dialog->SetDirectory(QString::fromStdString(t.root() + "mid"));
            // The key goes where the user's would: to the dialog's focus, the tree.
            QWidget* focus = dialog->focusWidget();
            EXPECT_TRUE(qobject_cast<QTreeView*>(focus) != nullptr);
            // Without a focus widget the dialog itself gets the key, so the failed check above is
            // reported without a crash.
            QTest::keyClick(focus != nullptr ? focus : dialog, c.key);
            if (dialog->isVisible()) dialog->done(-1);  // the key did nothing: no hang
        });
        form->Controls().DirectoryEdit1->Browse();
        EXPECT_EQ(form->Controls().DirectoryEdit1->Path(), c.box) << c.key;
    }
}

TEST(DirectoryChooser, ItsButtonIsDisabledWithTheBox) {
    auto form = ShowWindow();
    QToolButton* button = nullptr;
    // The button is found by the action it carries, so other tool buttons inside the box would not
    // be mistaken for it.
    for (QToolButton* b : form->Controls().DirectoryEdit1->findChildren<QToolButton*>())
        if (b->defaultAction() == form->Controls().DirectoryEdit1->BrowseAction()) button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // Only the box is disabled here; the button has to follow by itself.
    form->Controls().DirectoryEdit1->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

}  // namespace
}  // namespace talvek::test
