// How promptly the window serves events while it walks: not a test, a figure.
//   talvek_ui_responsiveness_bench DIR [THREADS]
// A 10 ms probe timer runs during the scan of DIR; the gaps between its ticks show how long a
// click, STOP or the status timer could have waited.

#include "ui/form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [THREADS]\n", argv[0]);
        return 2;
    }
    talvek::ui::TForm1 form;
    if (argc > 2) form.SetThreads(static_cast<unsigned>(std::atoi(argv[2])));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    std::vector<qint64> gaps;
    QElapsedTimer clock;
    qint64 last = -1;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) gaps.push_back(now - last);
        last = now;
    });
    form.Controls().DirectoryEdit1->SetPath(argv[1]);
    clock.start();
    probe.start();
    form.b_startClick(form.Controls().b_start);
    const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    probe.stop();

    std::sort(gaps.begin(), gaps.end());
    auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    if (gaps.empty()) gaps.push_back(0);
    std::printf(
        "scan + refresh %.0f ms, %zu records; probe gaps (10 ms timer): median %.1f ms, "
        "p99 %.1f ms, max %.1f ms\n",
        total, form.State().Dirs.size(), ms(gaps[gaps.size() / 2]),
        ms(gaps[gaps.size() * 99 / 100]), ms(gaps.back()));
    return 0;
}
