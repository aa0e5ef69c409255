// Figures of the map: the tree and layout of a generated scan of 1,000,000 directories, its
// first paint, the window's event loop from the scan to the map and through zooms with hover and
// clicks, the frames of a resize at 100,000, and the bytes per directory; and the same first
// picture coloured by folder, kind and age, with the bytes the kinds and ages add.
//
//   map_bench [DIRECTORIES [RESIZE_DIRECTORIES]]   (QT_QPA_PLATFORM=offscreen by default)
//   map_bench --growth [DIRECTORIES]               the map of growth alone (map_bench_growth.h)
//   map_bench --details [FILES [DIRECTORIES]]      the details pane alone (map_bench_details.h)
//   map_bench --files [DIRECTORIES [FILES]]        the file tiles alone (map_bench_files.h)

#include "bench/bench_map_window.h"
#include "bench/loop_watch.h"
#include "bench/map_bench_details.h"
#include "bench/map_bench_files.h"
#include "bench/map_bench_growth.h"
#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "scan/scan_state.h"
#include "tests/map/generated_tree.h"
#include "ui/colour_mode_kinds.h"
#include "ui/colour_mode_menu.h"
#include "ui/dir_actions.h"
#include "ui/map_colours.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/row_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename F>
double Time(F&& f) {
    const auto t0 = Clock::now();
    f();
    return Ms(Clock::now() - t0);
}

// A scan shaped like a real one: four subdirectories on average, own sizes over five orders of
// magnitude.
talvek::test::TreeShape Shape(size_t directories) {
    return {.seed = 42,
            .directories = directories,
            .maxChildren = 7,
            .maxOwn = 1 << 22,
            .zeroEvery = 3};
}

using talvek::bench::LoopWatch;

}  // namespace

// A main kind and age for every directory as a walk would keep them (30 kinds, ages spread).
void GiveMains(talvek::ScanState& state) {
    using namespace talvek;
    state.Files = std::make_unique<FileTally>();
    state.DirMains = std::make_unique<DirKinds>();
    std::minstd_rand random(7);
    for (int k = 0; k < 30; ++k) {
        const std::string kind = ".k" + std::to_string(k);
        state.DirMains->Number(kind);
        state.Files->SetKind(kind, {1, int64_t{1000} * (30 - k), 0});
    }
    for (size_t i = 0; i < state.Dirs.size(); ++i)
        state.DirMains->Set(
            state.Dirs.slots()[i].path,
            {static_cast<uint16_t>(random() % 30), static_cast<uint8_t>(random() % kAgeClasses)});
}

int main(int argc, char** argv) {
    using namespace talvek;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const size_t big = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
    const size_t mid = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100'000;
    QApplication app(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--growth")
        return bench::GrowthCase(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1'000'000);
    if (argc > 1 && std::string_view(argv[1]) == "--details")
        return bench::DetailsCase(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300'000,
                                  argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100'000);
    if (argc > 1 && std::string_view(argv[1]) == "--files")
        return bench::FilesCase(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1'000'000,
                                argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 2'000);

    DirList dirs;
    talvek::test::Generate(dirs, Shape(big));
    std::printf("directories: %zu\n", dirs.size());
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<MapTree> tree;
        const double build = Time([&] { tree = std::make_unique<MapTree>(dirs); });
        std::vector<MapTile> tiles;
        const double layout = Time([&] {
            tiles = LayoutMap(*tree, tree->Root(), {0, 0, 1200, 800}, {1, 1, 14});
        });
        ui::MapView view;
        view.resize(1200, 800);
        QImage image(1200, 800, QImage::Format_RGB32);
        view.SetTree(tree.get(), tree->Root(), tree->Root());
        const double paint = Time([&] { view.render(&image); });
        const double perDir =
            static_cast<double>(tree->MemoryBytes() + tiles.capacity() * sizeof(MapTile)) /
            static_cast<double>(dirs.size());
        std::printf(
            "round %d: tree %.1f ms, layout %.1f ms (%zu tiles), view layout+paint %.1f ms, "
            "total %.1f ms; %.1f bytes per directory (tree %zu B, tiles %zu B)\n",
            round, build, layout, tiles.size(), paint, build + paint, perDir, tree->MemoryBytes(),
            tiles.capacity() * sizeof(MapTile));
    }

    {
        // Each colour mode: a main kind and age for every directory as a walk would keep them
        // (30 kinds, the ages spread), the mode built for the tree, and the first picture.
        ScanState state;
        state.Dirs = std::move(dirs);
        GiveMains(state);
        for (int round = 0; round < 2; ++round) {
            for (const char* name : {"folder", "kind", "age"}) {
                std::unique_ptr<MapTree> made;
                const double treeMs = Time([&] { made = std::make_unique<MapTree>(state.Dirs); });
                const MapTree& tree = *made;
                std::shared_ptr<const ui::ColourMode> mode;
                const double build = Time([&] {
                    if (name[0] == 'f') mode = ui::FolderMode(nullptr);
                    if (name[0] == 'k') mode = ui::KindMode(tree, state);
                    if (name[0] == 'a') mode = ui::AgeMode(tree, state);
                });
                ui::MapView view;
                view.resize(1200, 800);
                QImage image(1200, 800, QImage::Format_RGB32);
                view.SetTree(&tree, tree.Root(), tree.Root(), mode);
                const double paint = Time([&] { view.render(&image); });
                std::printf(
                    "round %d, by %s: tree %.1f ms, mode %.1f ms, view layout+paint %.1f ms, "
                    "total %.1f ms; the mode holds %.2f bytes a directory\n",
                    round, name, treeMs, build, paint, treeMs + build + paint,
                    static_cast<double>(mode->MemoryBytes()) / state.Dirs.size());
            }
        }
        std::printf("main kinds and ages kept by the walk: %.2f bytes a directory\n",
                    static_cast<double>(state.DirMains->MemoryBytes()) / state.Dirs.size());
        dirs = std::move(state.Dirs);
    }

    {
        // The window's side: from the end of a scan to the painted map, the longest time the
        // event loop was kept from a 1 ms timer.
        ScanState state;
        talvek::test::Generate(state.Dirs, Shape(big));
        GiveMains(state);
        QWidget owner;
        auto* map = bench::BenchMapWindow(state, owner);
        map->resize(1200, 800);
        map->show();
        QApplication::processEvents();
        LoopWatch watch;
        // The same timer with nothing else to do, for comparison with the load of the machine.
        while (watch.Elapsed() < 300) QApplication::processEvents();
        const qint64 idle = watch.Worst();
        watch.Reset();
        map->WorkFinished();
        while (!map->Tree() && watch.Elapsed() < 10000) QApplication::processEvents();
        map->View()->repaint();  // the first paint, as the next expose would make it
        const qint64 ready = watch.Elapsed();
        while (watch.Elapsed() < ready + 50) QApplication::processEvents();
        const qint64 worst = watch.Worst();
        std::printf(
            "window: map of %zu directories ready after %lld ms, event loop kept at most "
            "%lld ms (the same timer idle before: at most %lld ms)\n",
            state.Dirs.size(), static_cast<long long>(ready), static_cast<long long>(worst),
            static_cast<long long>(idle));

        // Zooms into the root's largest child and back out, each followed by the pointer moving
        // over the view every millisecond and a click right after the zoom, until the zoom's
        // layout is shown: the longest time the event loop was kept meanwhile.
        ui::MapView* view = map->View();
        const MapTree& tree = *map->Tree();
        const int here = view->LayoutsHere();
        const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button) {
            QMouseEvent e(type, at, view->mapToGlobal(at), button, button, Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
        qint64 zoomWorst = 0;
        qint64 shownWorst = 0;
        for (int round = 0; round < 3; ++round) {
            for (const MapTree::Node n : {tree.Children(tree.Root()).front(), tree.Root()}) {
                watch.Reset();
                view->ZoomTo(n);
                const QPoint centre = view->rect().center();
                send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, centre, Qt::LeftButton);
                for (int step = 0; !view->Fresh() && watch.Elapsed() < 5000; ++step) {
                    send(QEvent::MouseMove, centre + QPoint(step % 40 * 5, step % 30 * 5),
                         Qt::NoButton);
                    QApplication::processEvents();
                }
                shownWorst = std::max(shownWorst, watch.Elapsed());
                const qint64 until = watch.Elapsed() + 30;
                while (watch.Elapsed() < until) QApplication::processEvents();
                zoomWorst = std::max(zoomWorst, watch.Worst());
            }
        }
        std::printf(
            "zoom with hover and a click: event loop kept at most %lld ms, layout shown after "
            "at most %lld ms, %d layouts on the window's thread\n",
            static_cast<long long>(zoomWorst), static_cast<long long>(shownWorst),
            view->LayoutsHere() - here);
        // Colour by kind, then by age, then by folder, as chosen in View: the longest time the
        // event loop was kept meanwhile.
        for (const int entry : {1, 2, 0}) {
            watch.Reset();
            const auto* was = view->Mode().get();
            map->ColourModes()->Entry(entry)->trigger();
            while ((view->Mode().get() == was || !view->Fresh()) && watch.Elapsed() < 5000)
                QApplication::processEvents();
            const qint64 until = watch.Elapsed() + 30;
            while (watch.Elapsed() < until) QApplication::processEvents();
            std::printf(
                "colour mode %d chosen: shown after %lld ms, event loop kept at most %lld ms\n",
                entry, static_cast<long long>(until - 30), static_cast<long long>(watch.Worst()));
        }
        map->WorkStarted();
    }

    DirList smaller;
    talvek::test::Generate(smaller, Shape(mid));
    const MapTree tree(smaller);
    ui::MapView view;
    view.SetTree(&tree, tree.Root(), tree.Root());
    view.resize(800, 500);
    view.show();  // so that the layouts made meanwhile are asked for and shown
    {
        QImage first(view.size(), QImage::Format_RGB32);
        view.render(&first);  // the picture the drag starts from
    }
    std::vector<double> frames;
    // A drag from 800 × 500 to 1400 × 900 and back, 4 px a frame, a frame each 16 ms; between
    // frames the event loop runs (it takes the layouts made meanwhile and paints them), watched
    // by a 1 ms timer.
    LoopWatch watch;
    for (int step = 0; step <= 200; ++step) {
        const int s = step <= 100 ? step : 200 - step;
        const QSize size(800 + 6 * s, 500 + 4 * s);
        const qint64 start = watch.Elapsed();
        // A frame: the resize and the paint into the window's backing store, flushed.
        frames.push_back(Time([&] {
            view.resize(size);
            view.repaint();
        }));
        watch.Skip();
        while (watch.Elapsed() < start + 16)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 worstGap = watch.Worst();
    const qint64 dragEnd = watch.Elapsed();
    while (!view.Fresh() && watch.Elapsed() < dragEnd + 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 settled = watch.Elapsed() - dragEnd;
    // TALVEK_MAP_SHOT=FILE.png saves the view of the smaller tree, in a dark palette when
    // TALVEK_MAP_DARK is set: for looking at the colours and labels by eye.
    if (const QString shot = qEnvironmentVariable("TALVEK_MAP_SHOT"); !shot.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("TALVEK_MAP_DARK")) {
            QPalette dark;
            dark.setColor(QPalette::Window, QColor(32, 32, 36));
            dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
            dark.setColor(QPalette::Base, QColor(20, 20, 24));
            dark.setColor(QPalette::Text, QColor(230, 230, 230));
            QApplication::setPalette(dark);
        }
        view.resize(900, 600);
        view.Tiles();  // laid out here, not stretched from the last size
        view.grab().save(shot);
    }
    std::sort(frames.begin(), frames.end());
    std::printf(
        "resize of %zu directories: median %.1f ms, 95th %.1f ms, worst %.1f ms a frame; event "
        "loop kept at most %lld ms; the last size laid out %lld ms after the drag\n",
        smaller.size(), frames[frames.size() / 2], frames[frames.size() * 95 / 100], frames.back(),
        static_cast<long long>(worstGap), static_cast<long long>(settled));
    return bench::GrowthCase(big);
}
