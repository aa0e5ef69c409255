// The terminal browser's own costs on a real tree, without a terminal: the tree index's build
// time and bytes, and entering the directory with the most subdirectories (its listing, the sort
// of the rows shown and the frame drawn for an 80 x 24 screen), as the browser does on Enter,
// then the rest of its order, which the browser makes once the frame is out.
//
// With FILES, a directory below DIR: its own files read (ListDirFiles, on the browser's reading
// thread) and put among its lines (on the key loop's thread), by tree size and by name.
//
//   browse_bench DIR [THREADS [ROUNDS [FILES]]]

#include "scan/walk.h"
#include "tui/browser.h"
#include "tui/disk_files.h"
#include "tui/scan_source.h"
#include "tui/view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The files of `dir`: read, made lines, and shown, by tree size and by name.
void Files(const talvek::ScanState& state, const talvek::tui::ScanSource& source, std::string dir) {
    using namespace talvek;
    if (dir.back() != '/') dir += '/';
    const tui::TreeIndex::Node node = source.Index().Find(dir);
    if (node == tui::TreeIndex::kNone) {
        std::fprintf(stderr, "%s: not in the scan\n", dir.c_str());
        return;
    }
    const std::atomic<bool> stop{false};
    for (const tui::SortKey key : {tui::SortKey::Tree, tui::SortKey::Name}) {
        auto t = Clock::now();
        DirFiles files = ListDirFiles(DirScopeOf(state, source.Index().Path(node)), stop);
        const double read = Ms(Clock::now() - t);
        const size_t count = files.files.size();
        t = Clock::now();
        tui::FileLines lines = tui::LinesOf({node}, std::move(files));
        tui::SortFiles(lines, key, false);
        const double made = Ms(Clock::now() - t);
        std::printf(
            "files of %s: %zu read in %.0f ms, made lines and sorted in %.1f ms (reading thread)\n",
            dir.c_str(), count, read, made);
        tui::Browser in(source);
        if (key != tui::SortKey::Tree) in.Sort(key);
        // Down to `dir`.
        std::vector<std::string> names;
        for (auto n = node; n != source.Index().Root(); n = source.Index().Parent(n))
            names.emplace_back(source.Index().Name(n));
        in.Reload(source, {{names.rbegin(), names.rend()}, ""});
        t = Clock::now();
        in.ShowFiles(std::move(lines));
        std::printf("  shown among its lines by %s: %.1f ms (key loop)\n",
                    key == tui::SortKey::Tree ? "tree size" : "name", Ms(Clock::now() - t));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvek;
    if (argc < 2) {
        std::fprintf(stderr, "usage: browse_bench DIR [THREADS [ROUNDS [FILES]]]\n");
        return 2;
    }
    std::string root = argv[1];
    if (root.back() != '/') root += '/';
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 15;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    ScanState state;
    auto t0 = Clock::now();
    Walk(state, root, threads, [] {});
    std::printf("walk: %zu directories, %.0f ms\n", state.Dirs.size(), Ms(Clock::now() - t0));
    t0 = Clock::now();
    tui::ScanSource source(state.Dirs);
    const auto& index = source.Index();
    std::printf(
        "index: %.1f ms, %.1f bytes a directory (records: %.1f)\n", Ms(Clock::now() - t0),
        static_cast<double>(index.MemoryBytes()) / static_cast<double>(state.Dirs.size()),
        static_cast<double>(state.Dirs.MemoryBytes()) / static_cast<double>(state.Dirs.size()));
    // The directory with the most subdirectories, and the path to it from the top.
    tui::TreeIndex::Node widest = index.Root();
    for (tui::TreeIndex::Node n = 0; n < index.Records(); ++n)
        if (index.Children(n).size() > index.Children(widest).size()) widest = n;
    std::vector<std::string> names;
    for (auto n = widest; n != index.Root(); n = index.Parent(n)) names.emplace_back(index.Name(n));
    std::reverse(names.begin(), names.end());
    if (names.empty()) {  // no directory below the top
        if (argc > 4) Files(state, source, argv[4]);
        return 0;
    }
    std::vector<double> enter, complete;
    for (int r = 0; r < rounds; ++r) {
        tui::Browser b(source);
        // Down to the widest one's parent, its line selected.
        tui::Browser::Place place{{names.begin(), names.end() - 1}, names.back()};
        b.Reload(source, place);
        tui::BrowseLook look;
        look.total = state.TotalBytes;
        b.SetRows(tui::LineRows(24));
        const auto start = Clock::now();
        b.Enter();
        const tui::Frame f = tui::BrowseFrame(b, look, 24, 80);
        enter.push_back(Ms(Clock::now() - start));
        // The rest of the order, as the session makes it once the frame is out.
        const auto drawn = Clock::now();
        b.Complete();
        complete.push_back(Ms(Clock::now() - drawn));
        if (f.rows.size() != 24 || b.Lines().size() != index.Children(widest).size()) return 1;
    }
    // Its parts: the listing alone, then Enter (listing and sort) alone.
    {
        std::vector<tui::Handle> lines;  // as the browser lists them: it describes each once
        const auto t = Clock::now();
        source.ChildHandles({widest}, lines);
        const double listing = Ms(Clock::now() - t);
        tui::Browser b(source);
        b.Reload(source, {{names.begin(), names.end() - 1}, names.back()});
        b.SetRows(tui::LineRows(24));
        const auto u = Clock::now();
        b.Enter();
        std::printf("of which: listing %.1f ms; listing and sorting the rows shown %.1f ms\n",
                    listing, Ms(Clock::now() - u));
    }
    std::sort(enter.begin(), enter.end());
    std::sort(complete.begin(), complete.end());
    std::printf("enter %s (%zu subdirectories) and draw 80 x 24: median %.1f ms, max %.1f ms\n",
                index.PathText(widest).c_str(), index.Children(widest).size(),
                enter[enter.size() / 2], enter.back());
    std::printf("then the rest of its order: median %.1f ms, max %.1f ms\n",
                complete[complete.size() / 2], complete.back());
    if (argc > 4) Files(state, source, argv[4]);
    return 0;
}
