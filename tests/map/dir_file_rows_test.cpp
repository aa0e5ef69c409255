// The Files tab's rows: a save's kept files that lie directly in a directory, the orders of
// every column, and the cells' texts.

#include "results/dir_file_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvek {
namespace {

// Names in the order of list.files. A DirFile is resolved through the list that holds it, so the
// strings are copied here and stay valid after a temporary list is gone.
std::vector<std::string> Names(const DirFiles& list) {
    std::vector<std::string> names;
    for (const DirFile& f : list.files) names.emplace_back(list.Name(f));
    return names;
}

struct File {
    std::string name;
    int64_t size;
    int64_t mtime;
};

// Keeps the order given, so a test can index the result by position; both size arguments get the
// same value.
DirFiles ListOf(const std::vector<File>& files) {
    DirFiles list;
    for (const File& f : files) AddFile(list, f.name, f.size, f.size, f.mtime);
    return list;
}

TEST(DirFileRows, KeptFilesDirectlyInTheDirectory) {
    // Room for 10 entries, more than the six below, so none drops out for its size and only the
    // path decides what a case finds.
    FileTally tally(0, 10);
    for (const auto& [path, size] : std::vector<std::pair<std::string, int64_t>>{
             {"/a/b/one", 50},
             {"/a/b/two.txt", 70},
             {"/a/b/c/deep", 90},  // in a subdirectory
             {"/a/bc/near", 80},   // a directory whose name starts alike
             {"/a/top", 60},
             {"/a/b/", 1},  // not a file of it (no name after the directory)
         })
        tally.Keep({size, size, 0, path});
    struct Case {
        std::string dir;
        std::vector<std::string> names;
    };
    // The trailing separator is part of the directory: "/a/bc/near" does not start with "/a/b/".
    // For "/a/", the entry "/a/b/" leaves "b/", which still holds a separator, so only "top"
    // counts.
    const std::vector<Case> cases = {
        {"/a/b/", {"two.txt", "one"}},  // the tally's order: larger first
        {"/a/", {"top"}},
        {"/a/b/c/", {"deep"}},
        {"/x/", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(Names(KeptFilesIn(tally, c.dir, '/')), c.names);
    }
    const DirFiles b = KeptFilesIn(tally, "/a/b/", '/');
    EXPECT_EQ(b.files[0].size, 70);
    EXPECT_EQ(DirFiles::Kind(b.files[0]), ".txt");
}

TEST(DirFileRows, EveryColumnSortsBothWaysWithTiesByName) {
    // Holds ties in size (10 and 30), in date (100 and 300) and in kind (.txt), so the order by
    // name has to settle them. Uppercase sorts before lowercase, which puts README ahead of a.iso.
    const DirFiles files = ListOf({
        {"b.txt", 10, 300},
        {"a.iso", 30, 100},
        {"c.txt", 10, 200},
        {"README", 30, 300},
        {"d.TXT", 5, 100},
    });
    struct Case {
        FileColumn column;
        bool descending;
        std::vector<std::string> names;
    };
    // Descending is the exact reverse of ascending, ties included. By date, 100 gives a.iso then
    // d.TXT going up, and d.TXT then a.iso going down. Size is the other way round from the rest:
    // its ties run by name when descending.
    const std::vector<Case> cases = {
        // The listing's own order: larger first, equal sizes by name; ascending its reverse.
        {FileColumn::Size, true, {"README", "a.iso", "b.txt", "c.txt", "d.TXT"}},
        {FileColumn::Size, false, {"d.TXT", "c.txt", "b.txt", "a.iso", "README"}},
        {FileColumn::Name, false, {"README", "a.iso", "b.txt", "c.txt", "d.TXT"}},
        {FileColumn::Name, true, {"d.TXT", "c.txt", "b.txt", "a.iso", "README"}},
        {FileColumn::Modified, false, {"a.iso", "d.TXT", "c.txt", "README", "b.txt"}},
        {FileColumn::Modified, true, {"b.txt", "README", "c.txt", "d.TXT", "a.iso"}},
        // "(none)" < ".iso" < ".txt" (".TXT" is ".txt").
        {FileColumn::Kind, false, {"README", "a.iso", "b.txt", "c.txt", "d.TXT"}},
        {FileColumn::Kind, true, {"d.TXT", "c.txt", "b.txt", "a.iso", "README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.column) * 2 + c.descending);
        // A fresh copy, so that a case does not start from the order the last one left.
        DirFiles sorted = files;
        SortFiles(sorted, c.column, c.descending);
        EXPECT_EQ(Names(sorted), c.names);
    }
}

TEST(DirFileRows, CellsAndNote) {
    // 1536 / 1024 gives 1.50 KB, and 86400 seconds are one day. The dot that starts .bashrc does
    // not begin an extension, so its kind is "(none)".
    const DirFiles list = ListOf({{"Photo.JPG", 1536, 86400}, {".bashrc", 0, 0}});
    const DirFile& f = list.files[0];
    const auto date = [](int64_t t) { return "day " + std::to_string(t / 86400); };
    EXPECT_EQ(FileCell(list, f, FileColumn::Name, date), "Photo.JPG");
    EXPECT_EQ(FileCell(list, f, FileColumn::Size, date), "1.50 KB");
    EXPECT_EQ(FileCell(list, f, FileColumn::Modified, date), "day 1");
    EXPECT_EQ(FileCell(list, f, FileColumn::Kind, date), ".jpg");
    EXPECT_EQ(FileCell(list, list.files[1], FileColumn::Kind, date), "(none)");
    // First the number of files the save kept, then how many lie in the directory; none, one and
    // several are worded differently.
    EXPECT_EQ(KeptFilesNote(1000, 0),
              "This save holds only the scan's largest files (1000 in all): none of them lies "
              "in this directory.");
    EXPECT_EQ(KeptFilesNote(3, 1),
              "This save holds only the scan's largest files (3 in all): "
              "one of them lies in this directory.");
    EXPECT_TRUE(KeptFilesNote(3, 2).ends_with(": 2 of them lie in this directory."));
}

}  // namespace
}  // namespace talvek
