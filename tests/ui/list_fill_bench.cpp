// How long the result list takes to fill: not a test (timings pass or fail nothing), a figure.
//   cmake --build BUILD --target talvek_ui_list_bench && BUILD/tests/ui/talvek_ui_list_bench

#include "ui/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

using talvek::ui::TForm1;

// Nanoseconds to milliseconds with the fraction kept: 2500000 ns gives 2.5.
double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

std::vector<std::string> MakeRows(int n) {
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows.push_back("  12 KB   345 KB /srv/data/projects/" + std::to_string(i) + "/");
    return rows;
}

void FillInBatches(int n, int batch) {
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return;
    // Built before the clock starts, so making the strings is not measured; copying them into
    // batches is.
    std::vector<std::string> all = MakeRows(n);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; i += batch) {
        // The last batch may be short: 500000 rows in batches of 256 end with one of 32.
        std::vector<std::string> part(all.begin() + i, all.begin() + std::min(n, i + batch));
        form.Rows().AddRows(part);
        QCoreApplication::processEvents();
    }
    form.Rows().Show();
    // Paints at once instead of queueing a paint event, so drawing counts in the figure.
    form.Controls().ListBox1->repaint();
    std::printf("%d rows in batches of %d, events between: %.1f ms\n", n, batch, Ms(t));
    std::fflush(stdout);
}

void Refresh(int n) {
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return;
    auto& dirs = form.State().Dirs;
    const auto root = dirs.AddPath(talvek::DirList::kNoPath, "/srv/data/");
    // The factors scatter the sizes, so the sort does not get records already in order: 12 gives
    // 95028, 13 gives 2947. The index is 64 bits wide because 500000 * 104729 would overflow an
    // int.
    for (int64_t i = 0; i < n; ++i)
        dirs.PushDir(dirs.AddPath(root, std::to_string(i) + "/"), (i * 7919) % 100000,
                     (i * 104729) % 1000000);
    form.Controls().cb_show->setChecked(false);
    QElapsedTimer t;
    t.start();
    form.bSORTClick(form.Controls().cb_show);
    form.Controls().ListBox1->repaint();
    std::printf("refresh of %d records, all shown (sort + rows + list): %.1f ms, %d rows\n", n,
                Ms(t), form.Rows().RowCount());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which picks the platform plugin. A value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) {  // one refresh only
        Refresh(std::atoi(argv[1]));
        return 0;
    }
    // The same rows in 1, 100 and 1954 batches, which shows what the batching itself costs.
    FillInBatches(500000, 500000);
    FillInBatches(500000, 5000);
    FillInBatches(500000, 256);
    Refresh(500000);
    return 0;
}
