// A walked tree's files read from the disk for the directory shown: what the engine lists, in
// the browser's order for the key asked, a newer ask dropping an older one, and the line that
// says what a listing left out or why it failed.
#include "tui/disk_files.h"
#include "scan/walk.h"
#include "tests/support/temp_tree.h"
#include "tui/browser.h"
#include "tui/scan_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace talvek::tui {
namespace {

// Waits for the feed's answer (a state, not a time: the listing ends).
FileLines Answer(FileFeed& feed) {
    for (;;) {
        if (std::optional<FileLines> lines = feed.Take()) return std::move(*lines);
        std::this_thread::yield();
    }
}

TEST(DiskFiles, ListsTheDirectorysOwnFilesInTheBrowsersOrder) {
    test::TempTree t;
    t.File("a/big", 3000);
    t.File("a/small.txt", 10);
    t.File("a/same-1", 500);
    t.File("a/same-0", 500);
    t.File("a/sub/deeper", 99999);  // not a's own
    t.File("b/only", 7);
    ScanState state;
    Walk(state, t.root(), 1, [] {});
    const ScanSource source(state.Dirs);
    const TreeIndex& index = source.Index();
    const Handle a{index.Find(t / "a/")}, b{index.Find(t / "b/")};
    const auto feed = DiskFileFeed(state);
    using Names = std::vector<std::string>;
    const auto names = [](const FileLines& f) {
        Names out;
        for (const Entry& e : f.entries) out.emplace_back(e.name);
        return out;
    };
    feed->Ask(a, t / "a/", SortKey::Tree, false);
    FileLines lines = Answer(*feed);
    EXPECT_EQ(lines.dir, a);
    EXPECT_EQ(names(lines), (Names{"big", "same-0", "same-1", "small.txt"}));
    EXPECT_EQ(lines.entries[0].tree, 3000);
    EXPECT_EQ(lines.entries[0].root, 3000);
    EXPECT_TRUE(lines.entries[0].IsFile());
    EXPECT_TRUE(lines.note.empty()) << lines.note;
    int64_t sum = 0;
    for (const Entry& e : lines.entries) sum += e.tree;
    EXPECT_EQ(sum, index.RootSize(a.now));  // what the scan counted in a itself
    // By name, reversed: sorted on the reading thread as the browser would.
    feed->Ask(a, t / "a/", SortKey::Name, true);
    lines = Answer(*feed);
    EXPECT_EQ(names(lines), (Names{"small.txt", "same-1", "same-0", "big"}));
    EXPECT_TRUE(lines.sorted);
    // A second ask before the first is taken: only the second is answered.
    feed->Ask(a, t / "a/", SortKey::Tree, false);
    feed->Ask(b, t / "b/", SortKey::Tree, false);
    lines = Answer(*feed);
    EXPECT_EQ(lines.dir, b);
    EXPECT_EQ(names(lines), (Names{"only"}));
    EXPECT_FALSE(feed->Busy());
    EXPECT_FALSE(feed->Take().has_value());
    // Gone since the scan: the protocol's error line, nothing listed.
    t.File("gone/x", 1);
    ScanState again;
    Walk(again, t.root(), 1, [] {});
    const ScanSource source2(again.Dirs);
    const Handle gone{source2.Index().Find(t / "gone/")};
    std::filesystem::remove_all(t / "gone");
    const auto feed2 = DiskFileFeed(again);
    feed2->Ask(gone, t / "gone/", SortKey::Tree, false);
    lines = Answer(*feed2);
    EXPECT_TRUE(lines.entries.empty());
    EXPECT_TRUE(lines.note.starts_with("Error: ")) << lines.note;
    EXPECT_NE(lines.note.find("gone/"), std::string::npos) << lines.note;
}

TEST(DiskFiles, SaysWhatTheListingLeftOut) {
    struct Case {
        size_t excluded, elsewhere;
        bool skipped;
        std::string errorLine;
        std::string note;
    };
    const Case cases[] = {
        {0, 0, false, "", ""},
        {1, 0, false, "", "1 file left out by the scan's exclusions"},
        {0, 2, false, "", "2 files counted in another directory (hard links)"},
        {3, 1, false, "",
         "3 files left out by the scan's exclusions; 1 file counted in another directory (hard "
         "links)"},
        {0, 0, true, "", "Its files are not read: it is on another file system than the scan's"},
        {5, 0, false, "Error: 13 (Permission denied) /r/a/", "Error: 13 (Permission denied) /r/a/"},
    };
    for (const Case& c : cases) {
        DirFiles f;
        f.excluded = c.excluded;
        f.elsewhere = c.elsewhere;
        f.skipped = c.skipped;
        f.errorLine = c.errorLine;
        EXPECT_EQ(LinesOf({}, std::move(f)).note, c.note);
    }
}

}  // namespace
}  // namespace talvek::tui
