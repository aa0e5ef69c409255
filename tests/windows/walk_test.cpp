// The engine's walk on Windows trees: sizes, names, long paths and error lines with their codes.

#include "scan/walk.h"
#include "dir_records.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "scan/scan_dir.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <vector>

namespace talvek {
namespace {

using test::WinTree;
using Record = test::DirRecord;

std::vector<Record> Records(const ScanState& s) { return test::FrontRecords(s.Dirs); }

void Scan(
    ScanState& s, const std::string& root, const std::function<void()>& yield = [] {}) {
    ScanDir(s, root, yield);
}

TEST(WindowsWalk, SizesAndOrderOfASmallTree) {
    WinTree t;
    t.File("a", 100);
    t.File("b", 50);
    t.File("s\\c", 10);
    t.Dir("e");
    ScanState s;
    Scan(s, t.root());
    auto records = Records(s);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], Record(t.root(), 150, 160));  // the root is the front
    // The subdirectories come in the reverse of the enumeration's order, which is the file
    // system's: only the set is fixed.
    std::sort(records.begin() + 1, records.end());
    EXPECT_EQ(records[1], Record(t / "e\\", 0, 0));
    EXPECT_EQ(records[2], Record(t / "s\\", 10, 10));
    EXPECT_EQ(s.TotalBytes, 160);
    EXPECT_TRUE(s.Log.Lines().empty());
}

TEST(WindowsWalk, FileBeyondFourGibibytesCountsInFull) {
    WinTree t;
    const int64_t big = (int64_t{5} << 30) + 123;  // also past 2^32 in the low word's sense
    t.File("big.bin", big);
    t.File("small", 1);
    ScanState s;
    Scan(s, t.root());
    ASSERT_EQ(s.Dirs.size(), 1u);
    EXPECT_EQ(s.Dirs.at(0).rootsize, big + 1);
    EXPECT_EQ(s.TotalBytes, big + 1);
}

TEST(WindowsWalk, HiddenSystemAndReadOnlyEntriesCountLikeAnyOther) {
    WinTree t;
    t.File("h", 1000);
    t.File("sys", 200);
    t.File("ro", 30);
    t.File("hd\\x", 4);
    t.Attributes("h", FILE_ATTRIBUTE_HIDDEN);
    t.Attributes("sys", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    t.Attributes("ro", FILE_ATTRIBUTE_READONLY);
    t.Attributes("hd", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    ScanState s;
    Scan(s, t.root());
    const auto records = Records(s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], Record(t.root(), 1230, 1234));
    EXPECT_EQ(records[1], Record(t / "hd\\", 4, 4));
}

TEST(WindowsWalk, NamesOutsideAsciiComeBackAsUtf8AndAreEntered) {
    WinTree t;
    const std::string cyrillic = "\xd0\x96\xd1\x83\xd0\xba";  // Жук
    const std::string emoji = "\xf0\x9f\x98\x80";             // outside the BMP
    t.File(cyrillic + "\\" + emoji + "\\f", 7);
    ScanState s;
    Scan(s, t.root());
    const auto records = Records(s);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1], Record(t / (cyrillic + "\\"), 0, 7));
    EXPECT_EQ(records[2], Record(t / (cyrillic + "\\" + emoji + "\\"), 7, 7));
    EXPECT_TRUE(s.Log.Lines().empty());
}

TEST(WindowsWalk, PathsLongerThanMaxPathAreWalkedAndShownAsTyped) {
    WinTree t;
    std::string rel;
    for (int i = 0; i < 24; ++i) rel += "level-" + std::to_string(i) + "-abcdefghijklmnop\\";
    ASSERT_GT((t / rel).size(), 2u * MAX_PATH);
    t.File(rel + "deep.bin", 42);
    ScanState s;
    Scan(s, t.root());
    EXPECT_TRUE(s.Log.Lines().empty()) << s.Log.Lines().front();
    ASSERT_EQ(s.Dirs.size(), 25u);
    EXPECT_EQ(s.TotalBytes, 42);
    EXPECT_EQ(Records(s).back(), Record(t / rel, 42, 42));  // the deepest was pushed first
    for (const auto& [path, own, tree] : Records(s)) EXPECT_FALSE(path.starts_with("\\\\?\\"));
}

TEST(WindowsWalk, LinkToADirectoryIsNotEntered) {
    WinTree t;
    t.File("target\\f", 5);
    const std::wstring link =
        platform::windows::ExtendedPath(platform::windows::ToWide(t / "link"));
    const std::wstring target =
        platform::windows::ExtendedPath(platform::windows::ToWide(t / "target"));
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    const bool made = CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0;
    const DWORD attributes = GetFileAttributesW(link.c_str());
    // Without the right (or under Wine, which reports success and makes none) there is nothing
    // to walk.
    if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        GTEST_SKIP() << "no directory link could be made here";
    ScanState s;
    Scan(s, t.root());
    EXPECT_EQ(Records(s), (std::vector<Record>{{t.root(), 0, 5}, {t / "target\\", 5, 5}}));
    EXPECT_TRUE(s.Log.Lines().empty());
}

TEST(WindowsWalk, MissingRootGivesOneErrorLineWithPathNotFound) {
    WinTree t;
    const std::string root = t / "gone\\";
    ScanState s;
    Scan(s, root);
    ASSERT_EQ(s.Log.Lines().size(), 1u);
    const std::string& line = s.Log.Lines()[0];
    // The code is the system's; its text differs between systems (and Wine), so only its frame
    // is checked.
    EXPECT_TRUE(line.starts_with("Error: " + std::to_string(ERROR_PATH_NOT_FOUND) + " (")) << line;
    EXPECT_TRUE(line.ends_with(") " + root)) << line;
    EXPECT_EQ(Records(s), std::vector<Record>{Record(root, 0, 0)});
}

TEST(WindowsWalk, DirectoryGoneBeforeItIsEnteredIsLoggedAndTheWalkGoesOn) {
    WinTree t;
    t.File("gone\\x", 5);
    t.File("kept\\y", 3);
    t.File("z", 1);
    ScanState s;
    bool removed = false;
    // The first yield comes after the root was listed and before any entry of it is handled.
    Scan(s, t.root(), [&] {
        if (!removed) t.Remove("gone");
        removed = true;
    });
    ASSERT_EQ(s.Log.Lines().size(), 1u);
    EXPECT_EQ(s.Log.Lines()[0], ErrorLine(ERROR_PATH_NOT_FOUND, t / "gone\\"));
    auto records = Records(s);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], Record(t.root(), 1, 4));
    std::sort(records.begin() + 1, records.end());
    EXPECT_EQ(records[1], Record(t / "gone\\", 0, 0));
    EXPECT_EQ(records[2], Record(t / "kept\\", 3, 3));
}

TEST(WindowsWalk, RootInAnyFormTheSystemTakesKeepsTheTypedForm) {
    WinTree t;
    t.File("s\\f", 9);
    // Lower-case drive letter, forward slashes and a "." component: the system resolves them,
    // the records keep the text as the user gave it.
    std::string typed = t.root();
    typed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
    for (char& c : typed)
        if (c == '\\') c = '/';
    typed += ".\\";
    ScanState s;
    Scan(s, typed);
    EXPECT_TRUE(s.Log.Lines().empty());
    EXPECT_EQ(Records(s), (std::vector<Record>{{typed, 0, 9}, {typed + "s\\", 9, 9}}));
}

TEST(WindowsWalk, ParallelWalkLeavesWhatTheSequentialWalkLeaves) {
    WinTree t;
    // Wide and deep enough that several workers share the tree, with a gap to log.
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            const std::string dir = "d" + std::to_string(a) + "\\e" + std::to_string(b) + "\\";
            t.File(dir + "f", 100 * a + b);
            t.File(dir + "g\\h", 1 + a);
        }
    }
    t.File("top", 77);
    ScanState one, many;
    Walk(one, t.root(), 1, [] {});
    Walk(many, t.root(), 4, [] {});
    EXPECT_EQ(Records(many), Records(one));
    EXPECT_EQ(many.TotalBytes, one.TotalBytes);
    EXPECT_EQ(many.Log.Lines(), one.Log.Lines());
    EXPECT_EQ(one.Dirs.size(), 1u + 6 + 30 + 30);

    ScanState missing;
    Walk(missing, t / "nope\\", 4, [] {});
    EXPECT_EQ(missing.Log.Lines(),
              std::vector<std::string>{ErrorLine(ERROR_PATH_NOT_FOUND, t / "nope\\")});
}

TEST(WindowsWalk, ParallelReaderStopsBetweenEntriesAndReadsChildrenByTheirChain) {
    WinTree t;
    for (int i = 0; i < 20; ++i) t.File("f" + std::to_string(i), 1);
    t.File("sub\\deeper\\x", 6);
    std::atomic<bool> stop{true};
    platform::DirReader reader(&stop);
    platform::DirNode root;
    root.SetName(t.root());
    ASSERT_EQ(reader.Read(root).status, platform::DirCursor::Status::Read);
    EXPECT_TRUE(reader.Stopped());
    EXPECT_LE(reader.Entries().size(), 1u);

    stop = false;
    ASSERT_EQ(reader.Read(root).error, 0);
    EXPECT_FALSE(reader.Stopped());
    ASSERT_EQ(reader.Entries().size(), 21u);
    platform::DirNode sub, deeper;
    sub.parent = &root;
    sub.SetName("sub");
    deeper.parent = &sub;
    deeper.SetName("deeper");
    ASSERT_EQ(reader.Read(deeper).error, 0);  // any order: nothing is kept open between reads
    ASSERT_EQ(reader.Entries().size(), 1u);
    EXPECT_EQ(reader.Entries()[0].name, "x");
    EXPECT_EQ(reader.Entries()[0].size, 6);
    sub.SetName("gone");
    EXPECT_EQ(reader.Read(deeper).error, ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace talvek
