// The message boxes are wide enough for their titles as a window manager draws them: in a bold
// face, beside the window's icon and its frame buttons.

#include "tests/support/qt/modal_answers.h"
#include "tests/support/qt/window_waits.h"
#include "ui/message_boxes.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

#include <functional>

namespace talvek::test {
namespace {

// The title's width in the bold application font, and room for the window's icon and three
// frame buttons, each a little wider than a line of that font is high, and a margin: what the
// title bars of the common window managers need at the least.
int LeastWidthFor(const QString& title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(title) + 4 * (metrics.height() + 4) + 8;
}

TEST(MessageBoxes, AreWideEnoughForTheirTitles) {
    auto form = ShowWindow();
    struct Case {
        const char* what;
        std::function<void()> show;
        QString title;
    };
    const Case cases[] = {
        {"simple", [&] { ui::ShowSimpleBox(form.get(), QStringLiteral("Error:3")); }, "TALVEK"},
        {"warning", [&] { ui::AskWarningBox(form.get(), QStringLiteral("?")); }, "Warning"},
        {"error", [&] { ui::ShowErrorBox(form.get(), QStringLiteral("!")); }, "Error"},
    };
    for (const Case& c : cases) {
        QString title;
        int width = 0;
        ModalAnswers answers;
        answers.Modal([&](QWidget* w) {
            title = w->windowTitle();
            // Under a window manager the box is shown first and framed later: its width is the
            // one it keeps once the frame is there, which may take some events to arrive.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kWindowStateWaitMs)) << c.what;
            (void)QTest::qWaitFor([&] { return w->width() >= LeastWidthFor(c.title); },
                                  kWindowStateWaitMs);
            width = w->width();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        c.show();
        EXPECT_EQ(title, c.title) << c.what;
        EXPECT_GE(width, LeastWidthFor(c.title)) << c.what;
    }
}

}  // namespace
}  // namespace talvek::test
