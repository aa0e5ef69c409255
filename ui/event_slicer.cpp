/*
 * Processes queued events unless less than interval_ has passed since the previous round ended.
 */
#include "ui/event_slicer.h"

#include <QCoreApplication>

namespace talvek::ui {

void EventSlicer::Yield() {
    const Clock::time_point now = Clock::now();
    if (last_ && now - *last_ < interval_) return;
    QCoreApplication::processEvents();
    last_ = Clock::now();
}

}  // namespace talvek::ui
