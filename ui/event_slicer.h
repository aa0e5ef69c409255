// Processes pending window events, but at most once per interval.
//
// The walk asks for a yield before every directory entry: processing events that often would
// cost more than the walk itself on a tree of a million entries. Every 10 ms keeps clicks, STOP
// and the status timer served well within 50 ms. The first call always processes events, so
// whatever was queued when the work began runs at its first yield.
#pragma once

#include <chrono>
#include <optional>

namespace talvek::ui {

class EventSlicer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit EventSlicer(Clock::duration interval = std::chrono::milliseconds(10))
        : interval_(interval) {}

    void SetInterval(Clock::duration interval) { interval_ = interval; }
    // Forget the last time, so that the next Yield processes events.
    void Restart() { last_.reset(); }

    void Yield();

  private:
    Clock::duration interval_;
    std::optional<Clock::time_point> last_;
};

}  // namespace talvek::ui
