/*
 * Times the Files and Kinds tabs of a map window on real files, with find piped into sort as the
 * yardstick. A tree of sparse files is built, or taken over from an earlier run, then walked into
 * a ScanState and shown; from there on the runs are driven by selecting directories in the map.
 * Each run resets the LoopWatch just before its selection and spins the event loop until the
 * result is there, and a Figure collects what the watch saw. All runs share one window, so the
 * root is selected between them to make the next selection a change.
 */
#include "bench/map_bench_details.h"

#include "bench/bench_map_window.h"
#include "bench/loop_watch.h"
#include "scan/dir_files.h"
#include "scan/scan_state.h"
#include "scan/walk.h"
#include "ui/details_tabs.h"
#include "ui/dir_actions.h"
#include "ui/files_model.h"
#include "ui/files_tab.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/row_list_view.h"
#include "ui/subtree_tally_job.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace talvek::bench {

namespace {

// Picked by the file's number modulo the seven entries, so file 7 is a .jpg again. One entry has
// no extension and one has two.
const char* const kKinds[] = {".jpg", ".txt", ".log", ".iso", "", ".tar.gz", ".mp4"};

// A sparse file of `size` bytes (no data blocks: the tree costs inodes only).
bool MakeFile(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, size) == 0;
    // close stands first so that the descriptor is released even when ftruncate failed; a failure
    // of either gives false.
    return close(fd) == 0 && ok;
}

// root/big/ with `files` files; root/deep/ with `directories` directories, 1,000 a parent, a
// file in every tenth. Made once: a finished tree has root/done.
bool MakeTree(const std::string& root, size_t files, size_t directories) {
    // The marker is the last file written, so a build that was interrupted has none and the next
    // run clears the remains and starts again.
    if (std::filesystem::exists(root + "done")) return true;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "big");
    std::filesystem::create_directories(root + "deep");
    uint64_t x = 42;
    for (size_t i = 0; i < files; ++i) {
        // A linear congruential step, whose unsigned overflow wraps by definition. With the fixed
        // start value each build gets the same sizes.
        x = x * 6364136223846793005u + 1442695040888963407u;
        char name[48];
        std::snprintf(name, sizeof name, "big/f%07zu%s", i, kKinds[i % std::size(kKinds)]);
        // The low bits of such a generator repeat after short periods, so the size comes from the
        // high ones; the modulo keeps it below 16 MiB.
        if (!MakeFile(root + name, static_cast<off_t>((x >> 33) % (1u << 24)))) return false;
    }
    // deep/ itself is the remaining directory: for 100,000 the loop makes 99,999. Adding to i,
    // rather than subtracting from the count, keeps a count of 0 from wrapping around.
    for (size_t i = 0; i + 1 < directories; ++i) {
        char name[48];
        // mkdir makes one level only, so a parent has to come before its children. Number 2000
        // makes deep/d002, and 2345 then becomes deep/d002/e0345.
        if (i % 1000 == 0) {
            std::snprintf(name, sizeof name, "deep/d%03zu", i / 1000);
        } else {
            std::snprintf(name, sizeof name, "deep/d%03zu/e%04zu", i / 1000, i % 1000);
        }
        if (mkdir((root + name).c_str(), 0755) != 0) return false;
        // Ten and seven share no factor, so the files go through all the kinds: directory 10 gets
        // data.iso, directory 20 a data file without a dot. Sizes stay below 100,000 bytes;
        // directory 30 has 1,110.
        if (i % 10 == 0 && !MakeFile(root + name + "/data" + kKinds[i % std::size(kKinds)],
                                     static_cast<off_t>(i * 37 % 100000)))
            return false;
    }
    return MakeFile(root + "done", 0);
}

// The milliseconds of `find ARGS | sort -rn` with its output dropped.
double FindAndSort(const QStringList& args) {
    QElapsedTimer clock;
    // Started before the processes, so their start-up counts towards the peer's time.
    clock.start();
    QProcess find, sort;
    // The pipe has to be set up before either process starts.
    find.setStandardOutputProcess(&sort);
    sort.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), args);
    sort.start(QStringLiteral("sort"), {QStringLiteral("-rn")});
    // -1 waits without a time limit. sort can finish only after find has closed its end of the
    // pipe, so the second wait covers the whole pipeline.
    find.waitForFinished(-1);
    sort.waitForFinished(-1);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The runs of one case. The times leave out the warm-up rounds, while the worst gap and the
// processor time cover those too.
struct Figure {
    std::vector<qint64> times;
    qint64 worst = 0;
    double busiest = 0;  // the most processor time the window's thread took in one run, ms

    void Add(const LoopWatch& watch, bool timed) {
        if (timed) times.push_back(watch.Elapsed());
        worst = std::max(worst, watch.Worst());
        busiest = std::max(busiest, watch.CpuMs());
    }
};

// Takes the figure by value because it sorts the times, and needs at least one timed run. The
// ratio is the median over the peer's single run, so above 1 means slower than the peer.
void Print(const char* what, Figure f, double peer, const char* peerName) {
    std::sort(f.times.begin(), f.times.end());
    const double median = static_cast<double>(f.times[f.times.size() / 2]);
    std::printf(
        "%s: median %lld ms (%lld..%lld over %zu runs), event loop kept at most %lld ms, the "
        "window's thread busy at most %.0f ms of a run; %s %.0f ms (ratio %.2f)\n",
        what, static_cast<long long>(median), static_cast<long long>(f.times.front()),
        static_cast<long long>(f.times.back()), f.times.size(), static_cast<long long>(f.worst),
        f.busiest, peerName, peer, median / peer);
}

struct FilesFigures {
    Figure tab;        // the tab's own listing
    Figure oneThread;  // the engine's listing with one thread looking at the files
    // Milliseconds inside the lister alone, for the timed runs of the tab's own listing.
    std::vector<qint64> inWorker;
};

// Needs at least one value; of an even number it takes the upper of the middle two.
long long Median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return static_cast<long long>(v[v.size() / 2]);
}

// From the selection of the large directory to its rows, with the tab's lister and with one
// thread looking, taking turns round after round (the first of each warms up); the engine's
// call is timed on the worker too, for what the tab adds to it.
template <class Leave, class Enter>
FilesFigures TimeFilesTab(ui::FilesTab& tab, LoopWatch& watch, size_t files, Leave&& leave,
                          Enter&& enter) {
    FilesFigures f;
    // Atomic because the lister writes it on the worker while this thread reads it.
    std::atomic<int64_t> listedNs{0};
    // Wraps a lister so that it also leaves its duration in listedNs. The inner lister is captured
    // by value, since the parameter is gone once the wrapper is returned.
    const auto timed = [&listedNs](ui::FilesTab::Lister inner) {
        return [&listedNs, inner](const DirScope& scope, const std::atomic<bool>& stop) {
            const auto t0 = std::chrono::steady_clock::now();
            DirFiles listed = inner(scope, stop);
            listedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - t0)
                           .count();
            return listed;
        };
    };
    const ui::FilesTab::Lister own = timed(ui::FilesTab::ListShownDir);
    const ui::FilesTab::Lister one =
        timed([](const DirScope& scope, const std::atomic<bool>& stop) {
            return ListDirFiles(scope, stop);
        });
    // Rounds 0 and 1 warm up one lister each; the ten that follow give five timed runs to each.
    for (int round = 0; round < 12; ++round) {
        const bool mine = round % 2 == 0;
        tab.SetLister(mine ? own : one);
        // A listing started by leaving is waited out before the reset, so its time stays out of
        // the run and its duration in listedNs is overwritten by the one measured.
        leave();
        while (tab.Listing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.Reset();
        enter();
        // Both conditions are needed: the run ends when the listing is over and the model has a
        // row for every file.
        while (tab.Listing() || tab.Model()->rowCount() != static_cast<int>(files))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        (mine ? f.tab : f.oneThread).Add(watch, round >= 2);
        // Whole milliseconds, rounded down: 12,900,000 ns counts as 12.
        if (mine && round >= 2) f.inWorker.push_back(listedNs / 1000000);
    }
    // The timed listers refer to listedNs, which ends with this call, so the tab must not keep
    // one.
    tab.SetLister(ui::FilesTab::ListShownDir);
    return f;
}

}  // namespace

int DetailsCase(size_t files, size_t directories) {
    // Ends in a slash because paths are made by appending to it: "deep/" gives the subtree, an
    // empty string the root.
    const std::string root =
        (std::filesystem::temp_directory_path() / "talvek-map-bench-details").string() + "/";
    if (!MakeTree(root, files, directories)) return std::perror("tree"), 1;
    ScanState state;
    state.ScanRoot = root;
    state.StartTime = std::chrono::system_clock::now();
    // The tally takes the start as whole seconds, rounded down from the same StartTime the state
    // holds.
    state.Files = std::make_unique<FileTally>(
        std::chrono::floor<std::chrono::seconds>(*state.StartTime).time_since_epoch().count());
    Walk(state, root, DefaultWalkThreads(), [] {});
    std::printf("tree: %zu directories, %s\n", state.Dirs.size(), root.c_str());

    // Declared after state, so it is destroyed before the state its window was given.
    QWidget owner;
    auto* map = BenchMapWindow(state, owner);
    map->resize(1200, 800);
    map->show();
    // A new tree, shown and painted before the watch starts.
    const auto ready = [&] {
        map->WorkFinished();
        while (!map->Tree()) QApplication::processEvents();
        // Lets the first paint and other pending work pass, which would otherwise count as a gap
        // in the next run.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    ready();
    ui::DetailsTabs* tabs = map->Tabs();
    ui::FilesTab* filesTab = tabs->Files();
    LoopWatch watch;
    // Looks the node up anew each time, because ready() brings a new tree and a node belongs to
    // the tree it came from.
    const auto select = [&](const std::string& rel) {
        map->View()->Select(map->Tree()->FindPath(root + rel));
    };
    const auto until = [&](auto&& done) {
        while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    tabs->setCurrentIndex(ui::DetailsTabs::kFiles);
    const auto selectBig = [&] { select("big/"); };
    const auto leave = [&] { select(""); };
    const FilesFigures f = TimeFilesTab(*filesTab, watch, files, leave, selectBig);
    // The engine's call alone, on this thread, for what the tab adds to it.
    std::vector<double> alone;
    for (int round = 0; round < 5; ++round) {
        const DirScope scope =
            DirScopeOf(state, map->Tree()->Path(map->Tree()->FindPath(root + "big/")));
        // The scope is made before the clock starts, so only the listing is timed. Its stop flag
        // is a temporary that stays false.
        const auto t0 = std::chrono::steady_clock::now();
        const DirFiles listed = ListDirFiles(scope, {});
        alone.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        // A short listing would make the figures meaningless, so the case ends with an error.
        if (listed.files.size() != files)
            return std::fprintf(stderr, "listed %zu\n", listed.files.size()), 1;
    }
    std::sort(alone.begin(), alone.end());
    std::printf(
        "ListDirFiles: on the tab's worker median %lld ms; alone on one thread on this thread "
        "median %.0f ms (%.0f..%.0f)\n",
        Median(f.inWorker), alone[alone.size() / 2], alone.front(), alone.back());
    // Runs after the tab's rounds, so find too meets a directory that has just been read.
    const double find = FindAndSort({QString::fromStdString(root + "big"), "-maxdepth", "1",
                                     "-type", "f", "-printf", "%s %T@ %f\n"});
    char what[96];
    std::snprintf(what, sizeof what, "Files tab of %zu files, hot", files);
    Print(what, f.tab, find, "find -printf | sort -rn");
    std::snprintf(what, sizeof what, "  the same with one thread looking (taking turns)");
    Print(what, f.oneThread, find, "find -printf | sort -rn");

    Figure walk;
    tabs->setCurrentIndex(ui::DetailsTabs::kKinds);
    for (int round = 0; round < 4; ++round) {
        ready();  // a new tree: the subtree's kept tally goes
        // Reset only after ready(), which keeps building and painting the new tree out of the run.
        watch.Reset();
        select("deep/");
        // The wait ends once a tally is kept for this path; one left from an earlier round would
        // end it at once.
        until([&] { return tabs->Tallies()->Find(root + "deep/") != nullptr; });
        walk.Add(watch, round > 0);
        // The next tree selects what was selected: the root, whose kinds are the scan's own,
        // so that the next round walks again.
        select("");
    }
    // Without -maxdepth and -type, find goes down the whole subtree and prints directories as well
    // as files.
    const double findDeep =
        FindAndSort({QString::fromStdString(root + "deep"), "-printf", "%s %T@ %f\n"});
    std::snprintf(what, sizeof what, "Kinds walk of %zu directories, hot", directories);
    Print(what, walk, findDeep, "find -printf | sort -rn");
    map->WorkStarted();
    return 0;
}

}  // namespace talvek::bench
