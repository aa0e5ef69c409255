/*
 * Measures what file tiles cost the map, by running the same steps on one generated tree with
 * empty listings and with made-up ones. The lister given to the window invents its files, so no
 * disk is read. Measure waits for the map, zooms down until enough directories show files, places
 * the tiles once more and zooms back to the root. One LoopWatch times it all, and its single reset
 * separates the way down from the way back.
 */
#include "bench/map_bench_files.h"

#include "bench/bench_map_window.h"
#include "bench/loop_watch.h"
#include "results/dir_file_rows.h"
#include "tests/map/generated_tree.h"
#include "ui/map_file_tiles.h"
#include "ui/map_view.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace talvek::bench {

namespace {

// `count` files of ten kinds, largest first, the first a tenth of them all.
DirFiles MadeUp(size_t count) {
    // Sizes fall by 4,096 a file and never reach zero: of 2,000 files the first has 8,192,000
    // bytes and the last 4,096. The casts to signed 64 bits come before the multiplications, as
    // the last value goes below zero in long lists.
    DirFiles list;
    list.files.reserve(count);
    for (size_t i = 0; i < count; ++i)
        AddFile(list, "file" + std::to_string(i) + ".k" + std::to_string(i % 10),
                static_cast<int64_t>(count - i) * 4096, static_cast<int64_t>(count - i) * 4096,
                1700000000 - static_cast<int64_t>(i) * 86400);
    return list;
}

// The figures of one Measure call; times are in milliseconds.
struct Run {
    qint64 ready = 0;   // the map shown, after the scan's end
    qint64 listed = 0;  // every holder's files shown, after the last zoom
    int depth = 0;      // the zooms down to a view with files
    qint64 worst = 0;   // the event loop kept at most, over both
    qint64 zoom = 0;    // ... through the zoom back to the root
    size_t lists = 0;
    size_t holders = 0;
    size_t bytes = 0;
    double place = 0;  // placing and painting every file tile again
};

Run Measure(ui::MapWindow* map, bool withFiles, size_t files) {
    ui::MapFileTiles* tiles = map->FileTiles();
    // Shared and atomic because the lister outlives this call and may run on another thread.
    // exchange gives true to one caller only, so a single listing gets 300,000 files and the later
    // ones the usual number.
    auto huge = std::make_shared<std::atomic<bool>>(true);
    tiles->SetLister([withFiles, files, huge](const DirScope&, const std::atomic<bool>&) {
        if (!withFiles) return DirFiles{};
        return MadeUp(huge->exchange(false) ? 300'000 : files);
    });
    ui::MapView* view = map->View();
    Run run;
    LoopWatch watch;
    map->WorkFinished();
    while (!map->Tree() && watch.Elapsed() < 20000) QApplication::processEvents();
    // Paints at once, so that the ready time includes the first picture.
    view->repaint();
    run.ready = watch.Elapsed();
    const auto settle = [&] {
        // The limit counts from the watch's last reset, so all the waits on the way down share one
        // minute.
        while (watch.Elapsed() < 60000) {
            QApplication::processEvents();
            if (view->Fresh() && !tiles->Listing()) {
                // Another pass of the loop may start new listings for the layout just shown; it is
                // settled only if none are running afterwards.
                QApplication::processEvents();
                if (!tiles->Listing()) break;
            }
        }
    };
    settle();
    // Down the largest directories until the view shows files in a few dozen tiles.
    const MapTree& tree = *map->Tree();
    MapTree::Node n = tree.Root();
    // Stops at 30 directories with files, at 12 levels or at a directory without children. If the
    // root's view already has 30, depth and listed stay 0.
    for (int level = 0; level < 12 && view->FileHolderNodes().size() < 30; ++level) {
        if (tree.Children(n).empty()) break;
        n = tree.Children(n).front();
        run.depth = level + 1;
        // Taken as a difference, since a reset here would lose the worst gap so far.
        const qint64 zoomed = watch.Elapsed();
        view->ZoomTo(n);
        settle();
        run.listed = watch.Elapsed() - zoomed;
    }
    run.worst = watch.Worst();
    run.lists = view->Lists().size();
    run.holders = view->FileHolderNodes().size();
    for (const auto& [node, list] : view->Lists())
        run.bytes += list->MemoryBytes() + sizeof(DirFiles);
    const auto t0 = std::chrono::steady_clock::now();
    // Hands the view the lists it already has, which repeats the placing without any listing.
    view->SetFileLists(view->Lists());
    run.place =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // From here the worst gap is that of the zoom back alone; the earlier one is already in
    // run.worst.
    watch.Reset();
    view->ZoomTo(tree.Root());
    settle();
    run.zoom = watch.Worst();
    map->WorkStarted();
    return run;
}

}  // namespace

int FilesCase(size_t directories, size_t files) {
    ScanState state;
    talvek::test::Generate(state.Dirs, {.seed = 42,
                                        .directories = directories,
                                        .maxChildren = 7,
                                        .maxOwn = 1 << 22,
                                        .zeroEvery = 3});
    QWidget owner;
    ui::MapWindow* map = BenchMapWindow(state, owner);
    map->resize(1200, 800);
    map->show();
    QApplication::processEvents();
    for (int round = 0; round < 2; ++round) {
        // Taking turns within a round lets the second round show how much of a difference was
        // warm-up.
        for (const bool with : {false, true}) {
            const Run r = Measure(map, with, files);
            // The size of each list is 0 when there are none, which avoids a division by zero; 20
            // lists of 4,096,000 bytes together print as 200.0 KB each.
            std::printf(
                "round %d, %s file tiles: map after %lld ms; %d zooms down, the last one's files "
                "shown %lld ms after it (%zu of %zu directories, %zu B kept, %.1f KB each); event "
                "loop kept at most %lld ms, back to the root %lld ms; placing and painting them "
                "again %.1f ms\n",
                round, with ? "with" : "without", static_cast<long long>(r.ready), r.depth,
                static_cast<long long>(r.listed), r.lists, r.holders, r.bytes,
                r.lists ? static_cast<double>(r.bytes) / 1024.0 / static_cast<double>(r.lists) : 0,
                static_cast<long long>(r.worst), static_cast<long long>(r.zoom), r.place);
        }
    }
    return 0;
}

}  // namespace talvek::bench
