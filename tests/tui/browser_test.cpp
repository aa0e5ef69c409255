// The browser model: entering, going up, sorting and reversing, paging, and finding its place
// again in a new source.
#include "tui/browser.h"
#include "tests/map/generated_tree.h"
#include "tui/diff_source.h"
#include "tui/scan_source.h"

#include <memory>

#include <gtest/gtest.h>

#include <algorithm>

namespace talvek::tui {
namespace {

// The root with children "a" .. and sizes chosen per test; `a` has two children of its own.
struct Fixture {
    DirList dirs;
    Fixture() {
        const auto root = dirs.AddPath(DirList::kNoPath, "/r/");
        const auto a = dirs.AddPath(root, "a/");
        const auto ax = dirs.AddPath(a, "x/");
        const auto ay = dirs.AddPath(a, "y/");
        const auto b = dirs.AddPath(root, "b/");
        const auto c = dirs.AddPath(root, "c/");
        dirs.PushDir(ax, 5, 5);
        dirs.PushDir(ay, 7, 7);
        dirs.PushDir(a, 1, 13);  // root 1, tree 13
        dirs.PushDir(b, 20, 20);
        dirs.PushDir(c, 0, 0);
        dirs.PushDir(root, 2, 35);
    }
};

std::vector<std::string> Names(const Browser& b) {
    std::vector<std::string> names;
    for (size_t i = 0; i < b.Lines().size(); ++i) names.emplace_back(b.Lines()[i].name);
    return names;
}

using Names_ = std::vector<std::string>;

TEST(Browser, SortsEntersAndGoesBackUp) {
    Fixture f;
    const ScanSource source(f.dirs);
    Browser b(source);
    EXPECT_EQ(b.Current().tree, 35);
    EXPECT_EQ(Names(b), (Names_{"b", "a", "c"}));  // tree size, largest first
    b.Sort(SortKey::Root);
    EXPECT_EQ(Names(b), (Names_{"b", "a", "c"}));
    b.Sort(SortKey::Root);  // again: reversed
    EXPECT_EQ(Names(b), (Names_{"c", "a", "b"}));
    b.Sort(SortKey::Name);
    EXPECT_FALSE(b.Reversed());
    EXPECT_EQ(Names(b), (Names_{"a", "b", "c"}));
    b.Sort(SortKey::Name);
    EXPECT_EQ(Names(b), (Names_{"c", "b", "a"}));
    // The selection stays on its entry through the sorts: "b", the first line at the start.
    EXPECT_EQ(b.Selected()->name, "b");
    EXPECT_EQ(b.SelectedIndex(), 1u);
    b.Move(1);
    b.Sort(SortKey::Tree);
    EXPECT_EQ(Names(b), (Names_{"b", "a", "c"}));
    EXPECT_EQ(b.Selected()->name, "a");
    ASSERT_TRUE(b.Enter());
    EXPECT_EQ(b.Current().name, "a");
    EXPECT_EQ(b.Path().size(), 2u);
    EXPECT_EQ(Names(b), (Names_{"y", "x"}));  // the key in force holds below too
    ASSERT_TRUE(b.Enter());                   // into y, which has no subdirectories
    EXPECT_FALSE(b.Selected());
    EXPECT_FALSE(b.Enter());
    ASSERT_TRUE(b.Up());
    EXPECT_EQ(b.Selected()->name, "y");  // the directory left is selected
    ASSERT_TRUE(b.Up());
    EXPECT_EQ(b.Selected()->name, "a");
    EXPECT_FALSE(b.Up());
}

TEST(Browser, PagesAndKeepsTheSelectionInView) {
    DirList dirs;
    test::Generate(dirs, {7, 400, 300, 1 << 20, 0});
    const ScanSource source(dirs);
    Browser b(source);
    const size_t n = b.Lines().size();
    ASSERT_GT(n, 50u);
    b.SetRows(10);
    b.PageDown();
    EXPECT_EQ(b.SelectedIndex(), 9u);
    EXPECT_EQ(b.Top(), 0u);
    b.PageDown();
    EXPECT_EQ(b.SelectedIndex(), 18u);
    EXPECT_EQ(b.Top(), 9u);
    b.End();
    EXPECT_EQ(b.SelectedIndex(), n - 1);
    EXPECT_EQ(b.Top(), n - 10);
    b.SetRows(30);  // a taller screen shows more above, not empty rows below
    EXPECT_EQ(b.Top(), n - 30);
    b.Home();
    EXPECT_EQ(b.SelectedIndex(), 0u);
    EXPECT_EQ(b.Top(), 0u);
    b.Move(-5);
    EXPECT_EQ(b.SelectedIndex(), 0u);
    for (size_t i = 1; i < n; ++i) EXPECT_GE(b.Lines()[i - 1].tree, b.Lines()[i].tree);
}

// A directory entered is sorted as far as a screen shows it, the rest later: the order is the
// whole sort's for every key, both ways, with names sharing long prefixes and sizes tied, and
// files merged in stay in it.
TEST(Browser, SortsByEveryKeyAsOneWholeSortWould) {
    DirList dirs;
    const auto root = dirs.AddPath(DirList::kNoPath, "/r/");
    int64_t total = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string name =
            (i % 3 ? "shared-prefix-" : "p") + std::to_string((i * 7919) % 3001) + "/";
        const int64_t size = (i * 31) % 17;
        dirs.PushDir(dirs.AddPath(root, name), size, size);
        total += size;
    }
    dirs.PushDir(root, 0, total);
    const ScanSource source(dirs);
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < 500; ++i) names->push_back("shared-prefix-file-" + std::to_string(i));
    for (const SortKey key : {SortKey::Tree, SortKey::Root, SortKey::Name}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(static_cast<int>(key) * 2 + reversed);
            Browser b(source);
            if (key != SortKey::Tree) b.Sort(key);
            if (reversed) b.Sort(key);
            b.Move(5);
            b.Reload(source, {{}, ""});  // listed anew: the partial sort
            b.SetRows(20);
            FileLines files;
            files.dir = b.Current().handle;
            for (uint32_t i = 0; i < names->size(); ++i)
                files.entries.push_back(FileEntry((*names)[i], (i * 13) % 19, 0, 0, i));
            files.names = names;
            for (const bool withFiles : {false, true}) {
                if (withFiles) b.ShowFiles(files);
                std::vector<Entry> expected;
                source.Children(b.Current().handle, expected);
                if (withFiles)
                    expected.insert(expected.end(), files.entries.begin(), files.entries.end());
                std::sort(expected.begin(), expected.end(), [&](const Entry& x, const Entry& y) {
                    return ComesBefore(x, y, key, reversed);
                });
                ASSERT_EQ(b.Lines().size(), expected.size());
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_TRUE(b.Lines()[i].Same(expected[i])) << i;
            }
        }
    }
}

// A root of `count` children named with a long shared prefix, each child `i` but every
// `skipEvery`th, of size (i * mul) % mod: ties in every key.
void Wide(DirList& dirs, const std::string& top, int count, int skipEvery, int mul, int mod) {
    const auto root = dirs.AddPath(DirList::kNoPath, top);
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (i % skipEvery == 0) continue;
        const int64_t size = (i * mul) % mod;
        const std::string name = "shared-prefix-" + std::to_string((i * 7919) % 601) + "/";
        dirs.PushDir(dirs.AddPath(root, name), size, size);
        total += size;
    }
    dirs.PushDir(root, 0, total);
}

// Two scans compared, with directories gone and new: by growth (ties by the new tree size, then
// by name) and by every other key, both ways, as one whole sort of the entries would have it.
TEST(Browser, SortsTwoScansAsOneWholeSortWould) {
    DirList oldDirs, newDirs;
    Wide(oldDirs, "/old/", 600, 5, 13, 7);
    Wide(newDirs, "/new/", 600, 7, 31, 11);
    const DiffSource diff(oldDirs, newDirs, false);
    std::vector<Entry> expected;
    diff.Children(diff.Root(), expected);
    for (const SortKey key : {SortKey::Growth, SortKey::Tree, SortKey::Root, SortKey::Name}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(static_cast<int>(key) * 2 + reversed);
            Browser b(diff);
            if (key != SortKey::Growth) b.Sort(key);
            if (reversed) b.Sort(key);
            b.Reload(diff, {{}, ""});  // listed anew: the partial sort
            std::sort(expected.begin(), expected.end(), [&](const Entry& x, const Entry& y) {
                return ComesBefore(x, y, key, reversed);
            });
            ASSERT_EQ(b.Lines().size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_TRUE(b.Lines()[i].Same(expected[i])) << i;
        }
    }
}

// A wide directory costs its lines (48 bytes each) and its files' entries while it is shown,
// and gives them back when it is left: a listing kept at its largest would hold them for the
// rest of the session.
TEST(Browser, AWideDirectoryCostsItsLinesOnlyWhileShown) {
    constexpr size_t kWide = 20000, kFiles = 5000;
    DirList dirs;
    const auto root = dirs.AddPath(DirList::kNoPath, "/r/");
    const auto wide = dirs.AddPath(root, "wide/");
    const auto small = dirs.AddPath(root, "small/");
    for (size_t i = 0; i < kWide; ++i)
        dirs.PushDir(dirs.AddPath(wide, "d" + std::to_string(i) + "/"), 1, 1);
    dirs.PushDir(wide, 0, kWide);
    dirs.PushDir(small, 0, 0);
    dirs.PushDir(root, 0, kWide);
    const ScanSource source(dirs);
    Browser b(source);
    const size_t top = b.MemoryBytes();
    ASSERT_TRUE(b.Enter());  // wide, the largest
    ASSERT_EQ(b.Lines().size(), kWide);
    EXPECT_LE(b.MemoryBytes(), 48 * kWide);
    auto names = std::make_shared<std::vector<std::string>>();
    for (size_t i = 0; i < kFiles; ++i) names->push_back("f" + std::to_string(i));
    FileLines files;
    files.dir = b.Current().handle;
    for (uint32_t i = 0; i < kFiles; ++i)
        files.entries.push_back(FileEntry((*names)[i], 2, 0, 0, i));
    files.names = names;
    ASSERT_TRUE(b.ShowFiles(std::move(files)));
    ASSERT_EQ(b.Lines().size(), kWide + kFiles);
    EXPECT_LE(b.MemoryBytes(), 48 * (kWide + kFiles) + sizeof(Entry) * kFiles);
    EXPECT_TRUE(b.Lines()[0].IsFile());  // 2 bytes each, before the directories' 1
    EXPECT_TRUE(b.Up());
    EXPECT_EQ(b.Selected()->name, "wide");
    EXPECT_EQ(b.MemoryBytes(), top);
}

TEST(Browser, FindsItsPlaceAgainInANewSource) {
    Fixture f;
    auto source = std::make_unique<ScanSource>(f.dirs);
    Browser b(*source);
    b.Move(1);
    b.Enter();  // a
    b.Move(1);  // x
    const Browser::Place place = b.Where();
    EXPECT_EQ(place.names, (Names_{"a"}));
    EXPECT_EQ(place.selected, "x");
    // The same names in a list built anew: the same directory and line.
    Fixture g;
    auto fresh = std::make_unique<ScanSource>(g.dirs);
    b.Reload(*fresh, place);
    source = std::move(fresh);
    EXPECT_EQ(b.Current().name, "a");
    EXPECT_EQ(b.Selected()->name, "x");
    // A directory that is gone: the deepest one left.
    b.Reload(*source, {{"a", "nothing"}, ""});
    EXPECT_EQ(b.Current().name, "a");
    b.Reload(*source, {{"gone", "deeper"}, "b"});
    EXPECT_EQ(b.Path().size(), 1u);
    EXPECT_EQ(b.Selected()->name, "b");
}

}  // namespace
}  // namespace talvek::tui
