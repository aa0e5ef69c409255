/*
 * Writes two saves of a generated tree, OLD and NEW, into a temporary folder, then measures
 * comparing them twice. The first pass calls the store directly and times reading OLD and matching
 * it with NEW. The second opens NEW in the window and triggers the menu's comparison, pumping
 * events until the map is fresh and painted. The two passes share only the files on disk, so both
 * saves must be committed before either starts.
 */
#include "bench/map_bench_growth.h"

#include "bench/loop_watch.h"
#include "platform/output.h"
#include "store/growth.h"
#include "store/open_scan.h"
#include "store/save_format.h"
#include "tests/map/generated_tree.h"
#include "tests/map/stand_in_chooser.h"
#include "ui/form1.h"
#include "ui/map_menu.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/open_saved.h"

#include <QAction>
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>

namespace talvek::bench {

namespace {

// The map figures' shape; `zeroEvery` differs between the two saves, so that most own sizes
// stay and some change, and NEW has `extra` directories more (its last ones are new).
test::TreeShape Shape(size_t directories, unsigned zeroEvery) {
    return {.seed = 42,
            .directories = directories,
            .maxChildren = 7,
            .maxOwn = 1 << 22,
            .zeroEvery = zeroEvery};
}

bool Save(const DirList& dirs, const std::string& file) {
    store::SaveHeader h;
    h.root = "/r/";
    h.start = std::chrono::system_clock::now();
    // The total is the largest dirsize among the slots, not their sum.
    for (const DirList::Slot& s : dirs.slots()) h.totalBytes = std::max(h.totalBytes, s.dirsize);
    int code = 0;
    const auto out = platform::OpenOutput(file, code);
    // The order matters: no output means nothing is written, and Commit() runs only after
    // WriteSave has returned an empty error text.
    return out && store::WriteSave(h, dirs, *out).empty() && out->Commit() == 0;
}

}  // namespace

int GrowthCase(size_t directories) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / "talvek-map-bench-growth").string();
    std::filesystem::create_directories(folder);
    const std::string oldFile = folder + "/old.tvk", newFile = folder + "/new.tvk";
    {
        DirList old, now;
        // OLD is smaller by a hundredth, in whole numbers: for 200,000 directories it gets
        // 198,000, and below 100 both trees have the same count.
        test::Generate(old, Shape(directories - directories / 100, 3));
        test::Generate(now, Shape(directories, 4));
        if (!Save(old, oldFile) || !Save(now, newFile)) return std::perror("save"), 1;
    }
    {
        // The two steps of a comparison on their own: reading OLD, then matching.
        store::SaveHeader oldHeader, newHeader;
        DirList old, now;
        const auto t0 = std::chrono::steady_clock::now();
        if (!store::OpenScan(oldFile, oldHeader, old).empty()) return 1;
        const auto t1 = std::chrono::steady_clock::now();
        // Reading NEW falls between t1 and t2, an interval that is not printed, so neither figure
        // includes it.
        if (!store::OpenScan(newFile, newHeader, now).empty()) return 1;
        const auto t2 = std::chrono::steady_clock::now();
        const store::Growth growth(oldHeader, old, newHeader, now);
        const auto t3 = std::chrono::steady_clock::now();
        const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::printf("growth engine: OLD read in %.0f ms, compared in %.0f ms\n", ms(t1 - t0),
                    ms(t3 - t2));
    }
    ui::TForm1 form;
    if (!ui::ShowSavedFile(form, newFile)) return 1;
    form.b_mapClick();
    ui::MapWindow* map = form.Map();
    map->resize(1200, 800);
    while (!map->Tree()) QApplication::processEvents();
    // The chooser gets pointers to these two containers, so they must outlive its use.
    std::deque<std::string> names{oldFile};
    std::vector<std::string> asked;
    map->FileMenu()->SetChooser(std::make_unique<test::StandInChooser>(&names, &asked));

    // 300 ms without a comparison give the loop's idle delay, the baseline for the later figure.
    LoopWatch watch;
    while (watch.Elapsed() < 300) QApplication::processEvents();
    const qint64 idle = watch.Worst();
    // Restarts the clock, so the times below count from the trigger.
    watch.Reset();
    // The file chosen at 0: the comparison on its thread, then the picture in growth colours.
    map->FileMenu()->CompareItem()->trigger();
    const qint64 compared = watch.Elapsed();
    while (!map->View()->Fresh() && watch.Elapsed() < 10000) QApplication::processEvents();
    // repaint() paints before it returns, whereas update() would only queue it; the time taken
    // next therefore includes the painting.
    map->View()->repaint();
    const qint64 shown = watch.Elapsed();
    while (watch.Elapsed() < shown + 50) QApplication::processEvents();
    // Checked for null because the wait above also ends after 10 seconds without a fresh view.
    const store::Growth* growth = form.Growth().get();
    if (!growth) return std::fputs("no comparison shown\n", stderr), 1;
    std::printf(
        "growth: %zu against %zu directories, %zu rows; compared after %lld ms, growth map "
        "painted after %lld ms; event loop kept at most %lld ms (idle: %lld ms); comparison "
        "%.1f bytes per directory\n",
        form.State().Dirs.size(), directories - directories / 100, growth->Rows().size(),
        static_cast<long long>(compared), static_cast<long long>(shown),
        static_cast<long long>(watch.Worst()), static_cast<long long>(idle),
        static_cast<double>(growth->MemoryBytes()) / static_cast<double>(form.State().Dirs.size()));
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace talvek::bench
