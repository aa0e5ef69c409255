#include "ui/focus_return.h"

#include <QEvent>
#include <QWidget>

namespace talvek::ui {

void FocusReturn::Watch(QWidget* widget) { widget->installEventFilter(this); }

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusOut:
            // Qt takes the focus off a control being disabled before it reports the change.
            if (widget->isEnabled()) break;
            bounced_ = widget;
            // When the focus only passes on to another watched control that is disabled next
            // (the two thresholds), the first one keeps its claim.
            if (owner_ == nullptr || owner_->isEnabled()) owner_ = widget;
            break;
        case QEvent::EnabledChange:
            if (!widget->isEnabled() && widget == bounced_) {
                moved_ = widget->window()->focusWidget();
                bounced_ = nullptr;
            } else if (widget->isEnabled() && widget == owner_) {
                // Still where Qt put it: the user has not chosen another control meanwhile.
                if (widget->window()->focusWidget() == moved_)
                    widget->setFocus(Qt::OtherFocusReason);
                owner_ = nullptr;
                moved_ = nullptr;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace talvek::ui
