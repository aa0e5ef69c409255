// The window on a large tree: peak memory, refresh time and event-loop stalls. A figure, not a
// test (docs/performance.md, "The window at scale").
//   window_bench DIR [--threads N] [--filter]
//   window_bench --open SAVE [--filter]       (the refresh of a saved scan alone, no walk)
// --copy presses Copy All once the rows are laid out: its time, the clipboard's bytes and the
// peak memory before and after it.
// --rows FILE also writes the list's rows to FILE, one a line, to compare with talvek-cli's.
// Runs the real window (Qt offscreen unless QT_QPA_PLATFORM says otherwise; xcb under Xvfb)
// with every row shown (the size filter off, unless --filter), presses START and waits until
// the last row is painted. A 1 ms probe timer records every gap between its ticks: a gap is
// how long the event loop did not turn, and so how long a click or STOP could have waited.
// The walk ends when the protocol gets its "Total bytes:" line; the refresh ends when the
// list has painted and laid out its last row, after START's handler has returned.

#include "bench/window_sched.h"
#include "store/open_scan.h"
#include "ui/form1.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using talvek::ui::TForm1;

// VmRSS or VmHWM of this process in KiB.
long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

// The longest gaps of the probe, by the phase in which each gap ended.
struct Phase {
    qint64 longest = 0;
    qint64 second = 0;
    int over50 = 0;
    void Add(qint64 gap) {
        if (gap > longest) {
            second = longest;
            longest = gap;
        } else if (gap > second) {
            second = gap;
        }
        if (gap > 50'000'000) ++over50;
    }
};

struct Args {
    const char* dir = nullptr;
    bool open = false;  // dir names a saved scan
    const char* rows = nullptr;
    unsigned threads = 0;
    bool filter = false;
    bool copy = false;  // press Copy All after the refresh
};

bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            a.threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            a.rows = argv[++i];
        } else if (std::strcmp(argv[i], "--open") == 0) {
            a.open = true;
        } else if (std::strcmp(argv[i], "--filter") == 0) {
            a.filter = true;
        } else if (std::strcmp(argv[i], "--copy") == 0) {
            a.copy = true;
        } else if (!a.dir) {
            a.dir = argv[i];
        } else {
            return false;
        }
    }
    return a.dir != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Args args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: %s [--open] DIR [--threads N] [--filter] [--rows FILE] [--copy]\n",
                     argv[0]);
        return 2;
    }
    TForm1 form;
    if (args.threads > 0) form.SetThreads(args.threads);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    const auto& c = form.Controls();
    c.cb_show->setChecked(args.filter);  // from code: no refresh of the empty list
    talvek::store::SaveHeader header;
    talvek::DirList saved;
    if (args.open) {
        const std::string error = talvek::store::OpenScan(args.dir, header, saved);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    c.DirectoryEdit1->SetPath(args.dir);
    const long rssBefore = StatusKiB("VmRSS:");

    QElapsedTimer clock;
    clock.start();
    qint64 walkEnd = -1, startReturned = -1, painted = -1, last = -1;
    // The walk's end on the system's monotonic clock, to line its gaps up with a trace.
    std::chrono::steady_clock::time_point walkEndMonotonic{};
    long hwmAtWalkEnd = -1;
    Phase walk, refresh;
    // Gaps over 20 ms: start, length, what the window showed at their start and end, and where
    // the window's thread spent them.
    struct LongGap {
        qint64 start, length;
        std::string before, after, spent;
    };
    const talvek::bench::ThreadClock threadClock;
    talvek::bench::ThreadSample lastSample = threadClock.Sample();
    talvek::bench::ThreadSample atWalkEnd;
    std::vector<LongGap> long_gaps;
    // The refresh's page faults: fresh pages cost most where the kernel must reclaim memory
    // for them, so the most in one turn of the loop bounds what a stall can come to there.
    long refreshFaults = 0, mostFaults = 0;
    qint64 mostFaultsGap = 0;
    std::string lastSeen;
    // Turns of the event loop (processEvents entered, or woken from a wait) since the last tick:
    // a long gap with turns in it is one where timers were due and not delivered.
    long turns = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&] { ++turns; });
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A gap belongs to the phase it began in: the walk's last steps end it late.
        if (last >= 0) (walkEnd < 0 || last < walkEnd ? walk : refresh).Add(now - last);
        std::string seen =
            form.State().Status.Get() + ", " + std::to_string(form.Rows().RowCount()) + " rows";
        const talvek::bench::ThreadSample sample = threadClock.Sample();
        if (last >= 0 && now - last > 20'000'000)
            long_gaps.push_back({last, now - last, lastSeen, seen,
                                 sample.Since(lastSample, now - last) + "; " +
                                     std::to_string(turns - 1) + " turns of the loop between"});
        turns = 0;
        if (last >= 0 && walkEnd >= 0 && last >= walkEnd) {
            const long faults = sample.minorFaults - lastSample.minorFaults;
            refreshFaults += faults;
            if (faults > mostFaults) {
                mostFaults = faults;
                mostFaultsGap = now - last;
            }
        }
        lastSeen = std::move(seen);
        lastSample = sample;
        last = now;
    });
    // The walk's end: the total line, written right before the refresh begins.
    QObject::connect(c.Memo1, &QPlainTextEdit::textChanged, [&] {
        if (walkEnd >= 0 || !c.Memo1->toPlainText().contains(QStringLiteral("Total bytes:")))
            return;
        walkEnd = clock.nsecsElapsed();
        walkEndMonotonic = std::chrono::steady_clock::now();
        hwmAtWalkEnd = StatusKiB("VmHWM:");
        atWalkEnd = threadClock.Sample();
    });
    const talvek::bench::ThreadSample atStart = threadClock.Sample();
    probe.start();
    if (args.open) {
        walkEnd = clock.nsecsElapsed();
        hwmAtWalkEnd = StatusKiB("VmHWM:");
        form.ShowSavedScan(header, std::move(saved));
    } else {
        c.b_start->click();
    }
    startReturned = clock.nsecsElapsed();
    // The list lays out (in batches) and paints from the event loop: turn it until a paint
    // has run and the last row has its place, and a little longer for anything late.
    qint64 laidOut = -1;
    const QModelIndex lastRow = form.Rows().index(form.Rows().RowCount() - 1);
    const qint64 settle = 300'000'000;
    while (clock.nsecsElapsed() - startReturned < settle || laidOut < 0) {
        QCoreApplication::processEvents();
        if (painted < 0) {
            c.ListBox1->viewport()->repaint();
            painted = clock.nsecsElapsed();
        }
        if (laidOut < 0 && (!lastRow.isValid() || c.ListBox1->visualRect(lastRow).isValid()))
            laidOut = clock.nsecsElapsed();
    }
    probe.stop();
    // What one layout of every row costs the view (it runs on the window's thread).
    QElapsedTimer layoutClock;
    layoutClock.start();
    c.ListBox1->doItemsLayout();
    const qint64 layout = layoutClock.nsecsElapsed();
    const long hwm = StatusKiB("VmHWM:");
    const long rss = StatusKiB("VmRSS:");
    if (args.copy) {
        QElapsedTimer copyClock;
        copyClock.start();
        c.b_copy_all->click();
        const qint64 copyNs = copyClock.nsecsElapsed();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        std::printf("Copy All: %.0f ms, %lld bytes; peak RSS %.1f MiB after it (%.1f before)\n",
                    static_cast<double>(copyNs) / 1e6,
                    copied
                        ? static_cast<long long>(copied->data(QStringLiteral("text/plain")).size())
                        : -1LL,
                    MiB(StatusKiB("VmHWM:")), MiB(hwm));
    }

    auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    std::printf("platform %s, %zu records, %d rows, threads %s\n",
                qPrintable(QGuiApplication::platformName()), form.State().Dirs.size(),
                form.Rows().RowCount(),
                args.threads ? std::to_string(args.threads).c_str() : "default");
    std::printf(
        "walk %.0f ms; refresh (walk end to every row laid out) %.0f ms (START returned "
        "%.0f ms, first paint %.0f ms after the walk)\n",
        ms(walkEnd), ms(laidOut - walkEnd), ms(startReturned - walkEnd), ms(painted - walkEnd));
    std::printf(
        "RSS before START %.1f MiB; peak at walk end %.1f MiB; peak %.1f MiB; at end %.1f "
        "MiB\n",
        MiB(rssBefore), MiB(hwmAtWalkEnd), MiB(hwm), MiB(rss));
    std::printf(
        "longest probe gaps: walk %.1f / %.1f ms (%d over 50 ms); refresh %.1f / %.1f ms "
        "(%d over 50 ms)\n",
        ms(walk.longest), ms(walk.second), walk.over50, ms(refresh.longest), ms(refresh.second),
        refresh.over50);
    std::printf("refresh: %ld minor faults, at most %ld in one turn of the loop (%.1f ms)\n",
                refreshFaults, mostFaults, ms(mostFaultsGap));
    const size_t rows = std::max(1, form.Rows().RowCount());
    std::printf("bytes a row: the list's model %.1f, the records (DirList) %.1f\n",
                static_cast<double>(form.Rows().MemoryBytes()) / static_cast<double>(rows),
                static_cast<double>(form.State().Dirs.MemoryBytes()) / static_cast<double>(rows));
    if (!args.open)
        std::printf("the window's thread in the walk: %s\n",
                    atWalkEnd.Since(atStart, walkEnd).c_str());
    if (!args.open)
        std::printf("walk end at %.6f s of the monotonic clock\n",
                    std::chrono::duration<double>(walkEndMonotonic.time_since_epoch()).count());
    for (const LongGap& g : long_gaps)
        std::printf("  gap of %.1f ms from %.0f ms after the walk's end (%s / %s)\n    %s\n",
                    ms(g.length), ms(g.start - walkEnd), g.before.c_str(), g.after.c_str(),
                    g.spent.c_str());
    std::printf("one layout step of the list afterwards (up to %d rows): %.1f ms\n",
                talvek::ui::RowListView::kLayoutBatch, ms(layout));
    if (args.rows) {
        std::ofstream out(args.rows, std::ios::binary);
        for (int i = 0; i < form.Rows().RowCount(); ++i) out << form.Rows().Row(i) << '\n';
    }
    return 0;
}
