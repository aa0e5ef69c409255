// The event loop watched by a 1 ms timer, for the window's figures; and the processor time the
// window's thread spent meanwhile (Linux's per-thread usage), which tells its own work from the
// turns it waited for.
#pragma once

#include <sys/resource.h>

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
        cpuStart_ = ThreadCpuUs();
    }
    // Work timed on its own, not counted as a gap.
    void Skip() { last_ = clock_.elapsed(); }
    qint64 Elapsed() const { return clock_.elapsed(); }
    qint64 Worst() const { return worst_; }
    // Milliseconds of processor time this thread (the one that called Reset) used since Reset.
    double CpuMs() const { return static_cast<double>(ThreadCpuUs() - cpuStart_) / 1000.0; }

  private:
    static long long ThreadCpuUs() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        const auto us = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
        return us(u.ru_utime) + us(u.ru_stime);
    }

    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    long long cpuStart_ = 0;
};

}  // namespace talvek::bench
