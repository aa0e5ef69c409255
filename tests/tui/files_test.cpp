// A directory's own files in the browser: sorted in among its subdirectories, never entered, the
// selection kept while they arrive; an opened save's kept files found by their directory; file
// lines marked at every width.
#include "tui/browser.h"
#include "tui/kept_files.h"
#include "tui/line_format.h"
#include "tui/scan_source.h"

#include <gtest/gtest.h>

#include <memory>

namespace talvek::tui {
namespace {

// /r/ with a/ (tree 13), b/ (20) and c/ (0); its files are given per test.
struct Fixture {
    DirList dirs;
    Fixture() {
        const auto root = dirs.AddPath(DirList::kNoPath, "/r/");
        const auto a = dirs.AddPath(root, "a/");
        const auto b = dirs.AddPath(root, "b/");
        const auto c = dirs.AddPath(root, "c/");
        dirs.PushDir(a, 13, 13);
        dirs.PushDir(b, 20, 20);
        dirs.PushDir(c, 0, 0);
        dirs.PushDir(root, 40, 73);
    }
};

using Names = std::vector<std::string>;

Names NamesOf(const Browser& b) {
    Names names;
    for (size_t i = 0; i < b.Lines().size(); ++i) names.emplace_back(b.Lines()[i].name);
    return names;
}

// Files named and sized as given, their names owned by the listing.
FileLines Files(Handle dir, const std::vector<std::pair<std::string, int64_t>>& files) {
    auto names = std::make_shared<std::vector<std::string>>();
    for (const auto& f : files) names->push_back(f.first);
    FileLines out;
    out.dir = dir;
    for (size_t i = 0; i < files.size(); ++i)
        out.entries.push_back(FileEntry((*names)[i], files[i].second, files[i].second * 2, 0,
                                        static_cast<uint32_t>(i)));
    out.names = names;
    return out;
}

TEST(Files, SortInAmongTheSubdirectoriesAndAreNeverEntered) {
    Fixture f;
    const ScanSource source(f.dirs);
    Browser b(source);
    const Handle top = b.Current().handle;
    EXPECT_FALSE(b.FilesShown());
    EXPECT_TRUE(b.ShowFiles(Files(top, {{"big.iso", 25}, {"note", 1}, {"zero", 0}})));
    EXPECT_TRUE(b.FilesShown());
    EXPECT_EQ(NamesOf(b), (Names{"big.iso", "b", "a", "note", "c", "zero"}));
    b.Sort(SortKey::Name);
    EXPECT_EQ(NamesOf(b), (Names{"a", "b", "big.iso", "c", "note", "zero"}));
    b.Sort(SortKey::Tree);
    // The first line is the file: nothing to enter, and the listing stays.
    b.Home();
    ASSERT_TRUE(b.Selected()->IsFile());
    EXPECT_EQ(b.Selected()->treeOther, 50);
    EXPECT_FALSE(b.Enter());
    EXPECT_EQ(b.Path().size(), 1u);
    // Into a directory and back: the files go with the listing and are asked for again.
    const uint64_t listed = b.Generation();
    b.Move(1);
    ASSERT_TRUE(b.Enter());
    EXPECT_FALSE(b.FilesShown());
    EXPECT_NE(b.Generation(), listed);
    // Files of the directory left come too late: dropped.
    EXPECT_FALSE(b.ShowFiles(Files(top, {{"late", 99}})));
    EXPECT_TRUE(b.Lines().empty());
    ASSERT_TRUE(b.Up());
    EXPECT_EQ(NamesOf(b), (Names{"b", "a", "c"}));
    EXPECT_EQ(b.Selected()->name, "b");
}

TEST(Files, ArrivingFilesKeepTheChosenLineOrTheFirst) {
    Fixture f;
    const ScanSource source(f.dirs);
    // Nothing chosen yet: the first line is selected, whatever it is now.
    {
        Browser b(source);
        b.ShowFiles(Files(b.Current().handle, {{"huge", 100}}));
        EXPECT_EQ(b.Selected()->name, "huge");
    }
    // A line chosen before they come stays selected, in view.
    {
        Browser b(source);
        b.SetRows(2);
        b.End();  // c
        std::vector<std::pair<std::string, int64_t>> many;
        for (int i = 0; i < 10; ++i) many.push_back({"f" + std::to_string(i), 30 + i});
        b.ShowFiles(Files(b.Current().handle, many));
        EXPECT_EQ(b.Selected()->name, "c");
        EXPECT_LE(b.Top(), b.SelectedIndex());
        EXPECT_LT(b.SelectedIndex(), b.Top() + 2);
        // A second listing of the same directory (after a rescan) replaces the first; a file
        // selected is found again by its name.
        b.Home();
        ASSERT_EQ(b.Selected()->name, "f9");
        b.Move(1);
        b.ShowFiles(Files(b.Current().handle, {{"f8", 38}, {"new", 1}}));
        EXPECT_EQ(NamesOf(b), (Names{"f8", "b", "a", "new", "c"}));
        EXPECT_EQ(b.Selected()->name, "f8");
    }
    // A reload asking for a file's name selects it once the files are there.
    {
        Browser b(source);
        b.Reload(source, {{}, "note"});
        b.ShowFiles(Files(b.Current().handle, {{"big", 90}, {"note", 1}}));
        EXPECT_EQ(b.Selected()->name, "note");
    }
}

TEST(Files, ASaveShowsItsKeptFilesInTheirDirectoryAndSaysItKeptOnlyThose) {
    Fixture f;
    const ScanSource source(f.dirs);
    FileTally tally(0, 3);
    const auto add = [&](const std::string& path, int64_t size) {
        KeptFile k;
        k.size = size;
        k.other = size + 1;
        k.mtime = 1000;
        k.path = path;
        tally.Keep(k);
    };
    add("/r/a/one", 10);
    add("/r/a/two", 3);
    add("/r/a/deeper/three", 5);  // not in a/ itself
    add("/r/top", 7);
    add("/r/a/small", 1);  // below the three kept
    const KeptFiles kept(&tally);
    const FileLines a = kept.In({1}, "/r/a/");
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].name, "one");
    EXPECT_EQ(a.entries[0].tree, 10);
    EXPECT_EQ(a.entries[0].rootOther, 11);
    EXPECT_EQ(a.entries[0].mtime, 1000);
    EXPECT_EQ(a.note, "The save keeps only the scan's 3 largest files: 1 of them lies here");
    const FileLines r = kept.In({3}, "/r/");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].name, "top");
    EXPECT_TRUE(kept.In({2}, "/r/b/").entries.empty());
    EXPECT_NE(kept.In({2}, "/r/b/").note.find(": 0 of them lie here"), std::string::npos);
    const KeptFiles none(nullptr);
    EXPECT_TRUE(none.In({3}, "/r/").entries.empty());
    EXPECT_EQ(none.In({3}, "/r/").note,
              "This save kept no files: the sizes above are its directories'");
}

TEST(Files, LinesMarkAFileAtEveryWidth) {
    const std::string name = "report.pdf";
    const Entry file = FileEntry(name, 1536, 4096, 0, 0);
    const LineStyle style;
    for (size_t width : {40u, 60u, 80u, 120u}) {
        SCOPED_TRACE(width);
        const std::string line = EntryLine(file, 3072, style, width).text;
        EXPECT_NE(line.find("1.50 KiB"), std::string::npos) << line;
        EXPECT_NE(line.find("50.0%"), std::string::npos) << line;
        const bool column = ColumnsFor(width, style).items;
        EXPECT_EQ(line.find("file report.pdf") != std::string::npos, column) << line;
        // Cut in its middle where it must, the mark kept.
        EXPECT_EQ(line.find(" (file)") != std::string::npos, !column) << line;
    }
}

}  // namespace
}  // namespace talvek::tui
