// Gives the keyboard focus back to a control that lost it by being disabled.
//
// Qt moves the focus of a control that is disabled on to the next one in the focus chain, and
// leaves it there when the control is enabled again. The window disables the directory box, the
// thresholds and EXIT while it works; so Enter in the directory box would leave the focus on
// Copy All, and Enter in a threshold box on a check box. Once the control is enabled again it
// gets the focus back, unless the user has put the focus elsewhere in the meantime.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace talvek::ui {

class FocusReturn final : public QObject {
    Q_OBJECT

  public:
    // `widget` outlives this object or is destroyed with it.
    void Watch(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> owner_;    // disabled while it had the focus
    QPointer<QWidget> moved_;    // where Qt put the focus then
    QPointer<QWidget> bounced_;  // has just lost the focus, being disabled
};

}  // namespace talvek::ui
