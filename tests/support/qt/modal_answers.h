// Answers the modal menus, message boxes and dialogs a handler opens, from a timer that runs inside
// their event loops, so a test can drive exec() calls that would otherwise block it. Each answer
// is for the next one to open, in order; one nobody expected is closed as with Esc.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QMenu;

namespace talvek::test {

// What a message box looked like when it was answered.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // in their order in the box
    QString defaultButton;
    QString escapeButton;
};

class ModalAnswers {
  public:
    ModalAnswers();
    ~ModalAnswers();

    // The next menu to open: its top-left corner goes to `*pos`, then `answer` picks (or not).
    void Menu(std::function<void(QMenu*)> answer, QPoint* pos = nullptr);
    // The next message box: its look goes to `*seen`, then `answer` closes it.
    void Box(std::function<void(QMessageBox*)> answer, BoxSeen* seen = nullptr);
    // The next modal window of any kind (a dialog, a box): `answer` closes it.
    void Modal(std::function<void(QWidget*)> answer);

    // Processes events until every answer has been given; false after a few seconds without.
    bool Done();
    // Menus and boxes nobody expected (each was closed as with Esc).
    const QStringList& Unexpected() const { return unexpected_; }

    // Common answers.
    static std::function<void(QMenu*)> Pick(QAction* item);
    static std::function<void(QMenu*)> Escape();
    static std::function<void(QMessageBox*)> Press(QMessageBox::StandardButton button);
    static std::function<void(QMessageBox*)> EscapeKey();
    static std::function<void(QMessageBox*)> CloseBox();

  private:
    struct Step {
        bool menu;
        std::function<void(QWidget*)> answer;
    };
    void Tick();
    void Refuse(QWidget* open);

    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QWidget> answered_;  // still on screen from the last answer: not a new one yet
    QStringList unexpected_;
};

}  // namespace talvek::test
