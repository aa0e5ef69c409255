// The event loop watched by a 1 ms timer, for the window's figures.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace talvek::bench {

// The longest time the event loop was kept from a 1 ms timer since Reset.
class LoopWatch {
  public:
    LoopWatch() {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, clock_.elapsed() - last_);
            last_ = clock_.elapsed();
        });
        clock_.start();
        tick_.start();
    }
    void Reset() {
        clock_.restart();
        last_ = 0;
        worst_ = 0;
    }
    // Work timed on its own, not counted as a gap.
    void Skip() { last_ = clock_.elapsed(); }
    qint64 Elapsed() const { return clock_.elapsed(); }
    qint64 Worst() const { return worst_; }

  private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

}  // namespace talvek::bench
