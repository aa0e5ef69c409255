/*
 * Answers menus and modal dialogs that would otherwise block a test in their own event loops. The
 * test queues the expected steps in order before triggering them; a timer then looks for an open
 * popup or dialog and hands it to the front step. A window that does not fit that step is noted as
 * unexpected and escaped, so the test goes on. Done waits until the queue is used up.
 */
#include "tests/support/qt/modal_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace talvek::test {

namespace {

// Copies the texts out, so they can be checked after the box is gone. A box without a default or
// escape button leaves that field empty.
BoxSeen Look(QMessageBox* box) {
    BoxSeen seen{box->windowTitle(), box->text(), box->icon(), {}, {}, {}};
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
    if (box->escapeButton() != nullptr) seen.escapeButton = box->escapeButton()->text();
    return seen;
}

}  // namespace

// The timer also fires inside the event loop of an open menu or dialog, while the code that opened
// it is still waiting.
ModalAnswers::ModalAnswers() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
}

ModalAnswers::~ModalAnswers() { timer_.stop(); }

// The cast relies on Tick, which gives a menu step only a QMenu. The position is read before the
// answer, which may close the menu. `pos` must live until the step has run.
void ModalAnswers::Menu(std::function<void(QMenu*)> answer, QPoint* pos) {
    steps_.push_back({true, [answer = std::move(answer), pos](QWidget* open) {
                          auto* menu = static_cast<QMenu*>(open);
                          if (pos != nullptr) *pos = menu->pos();
                          answer(menu);
                      }});
}

// Tick only tells menus from other windows, so the box type is checked here. Another kind of
// dialog is refused, and the step is used up all the same.
void ModalAnswers::Box(std::function<void(QMessageBox*)> answer, BoxSeen* seen) {
    steps_.push_back({false, [this, answer = std::move(answer), seen](QWidget* open) {
                          auto* box = qobject_cast<QMessageBox*>(open);
                          if (box == nullptr) return Refuse(open);
                          if (seen != nullptr) *seen = Look(box);
                          answer(box);
                      }});
}

void ModalAnswers::Modal(std::function<void(QWidget*)> answer) {
    steps_.push_back({false, std::move(answer)});
}

// False means that steps were still waiting after five seconds.
bool ModalAnswers::Done() {
    const bool done = QTest::qWaitFor([this] { return steps_.empty(); }, 5000);
    // Let what the last answer started run to its end (a queued menu item, say).
    for (int i = 0; i < 5; ++i) QTest::qWait(10);
    return done;
}

void ModalAnswers::Tick() {
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QWidget* modal = QApplication::activeModalWidget();
    // A menu goes before a modal dialog, since it can be open on top of one.
    QWidget* open = menu != nullptr ? static_cast<QWidget*>(menu) : modal;
    // A window stays open for a while after its answer; without this check the next tick would
    // spend another step on it.
    if (answered_ && answered_->isVisible() && answered_ == open) return;
    answered_ = nullptr;
    if (open == nullptr) return;
    answered_ = open;
    const bool isMenu = open == menu;
    if (steps_.empty() || steps_.front().menu != isMenu) return Refuse(open);
    // The step leaves the queue before its answer runs, so the function being called does not
    // depend on the queue.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.answer(open);
}

// When called for a mismatch in Tick, the waiting step stays at the front for a later window.
void ModalAnswers::Refuse(QWidget* open) {
    auto* box = qobject_cast<QMessageBox*>(open);
    unexpected_ << (qobject_cast<QMenu*>(open) != nullptr
                        ? QStringLiteral("menu")
                        : open->windowTitle() + QStringLiteral(": ") +
                              (box != nullptr ? box->text() : QString()));
    QTest::keyClick(open, Qt::Key_Escape);
}

// Return triggers the active item through the menu's own key handling, as for a user. The item
// must belong to the menu that opens.
std::function<void(QMenu*)> ModalAnswers::Pick(QAction* item) {
    return [item](QMenu* menu) {
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    };
}

std::function<void(QMenu*)> ModalAnswers::Escape() {
    return [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); };
}

// The box must contain this standard button.
std::function<void(QMessageBox*)> ModalAnswers::Press(QMessageBox::StandardButton button) {
    return [button](QMessageBox* box) { box->button(button)->click(); };
}

std::function<void(QMessageBox*)> ModalAnswers::EscapeKey() {
    return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
}

std::function<void(QMessageBox*)> ModalAnswers::CloseBox() {
    return [](QMessageBox* box) { box->close(); };
}

}  // namespace talvek::test
