// Clear and Delete on Windows: which entries go, the directory reached only through real
// directories below the scan root, long and non-ASCII paths, and the codes of failures.
//
// Wine makes no reparse points (CreateSymbolicLinkW reports success and makes nothing, and a
// Unix symbolic link shows as a plain directory), so the on-disk link cases skip there; the
// decision they rest on is covered by the tables of DirectoryVerdict and ClearDeletes.

#include "platform/shell.h"
#include "platform/windows/below_root.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

namespace talvek::platform {
namespace {

using test::WinTree;
using windows::ClearDeletes;
using windows::DirectoryVerdict;
using windows::ExtendedPath;
using windows::NamesBelowRoot;
using windows::ToWide;

// The extended path lets this answer for names longer than MAX_PATH. A directory or a link counts
// as existing too, and a link is looked at itself, not its target.
bool Exists(const std::string& path) {
    return GetFileAttributesW(ExtendedPath(ToWide(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Folds A-Z alone ('A' is 65, 'a' is 97). The bytes of a non-ASCII UTF-8 character lie outside
// that range, so such names come through unchanged.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

// A link at `link` to the directory `target`, where the system makes one.
bool MadeDirectoryLink(const std::string& link, const std::string& target) {
    const std::wstring l = ExtendedPath(ToWide(link));
    // The second flag lets a process without elevation make the link when developer mode is on.
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!CreateSymbolicLinkW(l.c_str(), ExtendedPath(ToWide(target)).c_str(), flags)) return false;
    // GetFileAttributesW describes the link and not its target, so the reparse bit shows that a
    // link really stands at this name.
    const DWORD attributes = GetFileAttributesW(l.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(BelowRoot, NamesBetweenTheRootAndTheDirectory) {
    using Names = std::vector<std::wstring>;
    // An empty list and nullopt differ: the first means the directory is the root itself, the
    // second that it does not lie below the root. A doubled separator adds no empty name, and ".."
    // is refused as a whole name but allowed inside one, as in a..b.
    const struct {
        const char* root;
        const char* dir;
        std::optional<Names> names;
    } cases[] = {
        {"C:\\Data\\", "C:\\Data\\", Names{}},
        {"C:\\Data", "C:\\Data\\", Names{}},
        {"c:\\data\\", "C:\\DATA\\a\\b\\", Names{L"a", L"b"}},  // the row keeps its own case
        {"C:\\Data\\", "C:\\Data\\a\\\\b", Names{L"a", L"b"}},
        {"C:/Data/", "C:/Data/a/b/", Names{L"a", L"b"}},
        {"C:\\Data\\", "C:\\Data\\\xD0\xB4\xC3\xBC\\", Names{L"\x0434\x00FC"}},
        {"C:\\Data\\", "C:\\Other\\", std::nullopt},
        {"C:\\Data", "C:\\Database\\", std::nullopt},  // not on a name boundary
        {"C:\\Data\\", "C:\\Data\\..\\Other\\", std::nullopt},
        {"C:\\Data\\", "C:\\Data\\a..b\\", Names{L"a..b"}},
        {"", "C:\\Data\\", std::nullopt},
        {"C:\\Data\\\xC3\x84\\", "C:\\Data\\\xC3\xA4\\", std::nullopt},  // only A-Z fold
    };
    for (const auto& c : cases) EXPECT_EQ(NamesBelowRoot(c.root, c.dir), c.names) << c.dir;
}

TEST(BelowRoot, OnlyPlainDirectoriesArePassedOrActedOn) {
    // The verdict is an error code, with 0 for a directory that may be entered. It takes the
    // directory bit set and the reparse bit clear; hidden and read-only do not matter.
    const struct {
        DWORD attributes;
        int verdict;
    } cases[] = {
        {FILE_ATTRIBUTE_DIRECTORY, 0},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, 0},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, ERROR_DIRECTORY},  // junction
        {FILE_ATTRIBUTE_REPARSE_POINT, ERROR_DIRECTORY},  // a link to a file
        {FILE_ATTRIBUTE_ARCHIVE, ERROR_DIRECTORY},
        {FILE_ATTRIBUTE_NORMAL, ERROR_DIRECTORY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryVerdict(c.attributes), c.verdict) << c.attributes;
}

TEST(BelowRoot, ClearDeletesEverythingButDirectories) {
    // The directory bit decides, whatever else is set: a reparse point without it is deleted, one
    // with it stays.
    const struct {
        DWORD attributes;
        bool deleted;
    } cases[] = {
        {FILE_ATTRIBUTE_NORMAL, true},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {FILE_ATTRIBUTE_READONLY, true},
        {FILE_ATTRIBUTE_REPARSE_POINT, true},  // a link to a file: the link itself
        {FILE_ATTRIBUTE_DIRECTORY, false},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, false},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},  // junction, link
    };
    for (const auto& c : cases) EXPECT_EQ(ClearDeletes(c.attributes), c.deleted) << c.attributes;
}

// d\ with files of every kind, and subdirectories that must survive.
struct ClearTree {
    WinTree t;
    ClearTree() {
        for (const char* f : {"d\\plain", "d\\hidden", "d\\read-only", "d\\system",
                              "d\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB \xE2\x82\xAC.txt", "d\\no-dot"})
            t.File(f, 10);
        t.Attributes("d\\hidden", FILE_ATTRIBUTE_HIDDEN);
        t.Attributes("d\\read-only", FILE_ATTRIBUTE_READONLY);
        t.Attributes("d\\system", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
        t.File("d\\sub\\inner", 10);
        t.Dir("d\\hidden-sub");
        t.Attributes("d\\hidden-sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
        t.File("sibling", 10);
    }
    void ExpectCleared() const {
        for (const char* gone : {"d\\plain", "d\\hidden", "d\\read-only", "d\\system",
                                 "d\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB \xE2\x82\xAC.txt"})
            EXPECT_FALSE(Exists(t / gone)) << gone;
        for (const char* kept : {"d", "d\\sub", "d\\sub\\inner", "d\\hidden-sub", "sibling"})
            EXPECT_TRUE(Exists(t / kept)) << kept;
    }
};

TEST(WindowsClear, DeletesExactlyTheFilesDirectlyInTheDirectory) {
    // Four spellings of one directory: with and without the separator, in the other case, and with
    // a forward slash. Each gets a fresh tree, because the call uses up the files it is tested on.
    for (const char* form : {"d\\", "d", "D\\", "d/"}) {
        ClearTree c;
        EXPECT_EQ(DeleteFilesIn(c.t.root(), c.t / form), 0) << form;
        c.ExpectCleared();
    }
}

TEST(WindowsClear, TheRootMatchesWithoutCaseAndMayBeTheDirectory) {
    ClearTree c;
    // The root is lower-cased while the directory keeps its case, so a match that minded case
    // would find the directory outside the root.
    ASSERT_EQ(DeleteFilesIn(Lower(c.t.root()), c.t / "d\\"), 0);
    c.ExpectCleared();
    ASSERT_EQ(DeleteFilesIn(c.t.root(), c.t.root()), 0);
    EXPECT_FALSE(Exists(c.t / "sibling"));
    EXPECT_TRUE(Exists(c.t / "d\\sub\\inner"));
}

TEST(WindowsClear, LongAndNonAsciiPaths) {
    WinTree t;
    std::string rel;
    for (int i = 0; i < 20; ++i)
        rel +=
            "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0-" + std::to_string(i) + "-abcdefghijklmn\\";
    t.File(rel + "deep.bin", 1);
    t.File(rel + "\xE6\x96\x87\xE4\xBB\xB6", 1);
    t.Dir(rel + "kept");
    // size() counts UTF-8 bytes. The 20 names add 10 * 28 + 10 * 29 = 570 of them, or 470 UTF-16
    // units, so the path is beyond MAX_PATH (260) by either count.
    ASSERT_GT((t / rel).size(), 2u * MAX_PATH);
    ASSERT_EQ(DeleteFilesIn(t.root(), t / rel), 0);
    EXPECT_FALSE(Exists(t / (rel + "deep.bin")));
    EXPECT_FALSE(Exists(t / (rel + "\xE6\x96\x87\xE4\xBB\xB6")));
    // This must come before the last removal, which needs its directory empty.
    ASSERT_EQ(RemoveEmptyDirectory(t.root(), t / (rel + "kept\\")), 0);
    EXPECT_FALSE(Exists(t / (rel + "kept")));
    // The deepest directory is empty by now: Clear took both files and kept is gone. Anything left
    // over would show here as ERROR_DIR_NOT_EMPTY.
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / rel), 0);
}

TEST(WindowsClear, RefusesADirectoryOrAWayInThatIsNoLongerADirectory) {
    ClearTree c;
    c.t.File("a\\b\\f", 1);
    // The user confirmed d\ and a\b\; meanwhile each, or a directory on the way, became a file.
    c.t.Remove("d");
    c.t.File("d", 1);
    // The file stands at the very name to be cleared. Both calls must refuse it and leave it in
    // place, which the Exists checks at the end confirm.
    EXPECT_EQ(DeleteFilesIn(c.t.root(), c.t / "d\\"), ERROR_DIRECTORY);
    EXPECT_EQ(RemoveEmptyDirectory(c.t.root(), c.t / "d\\"), ERROR_DIRECTORY);
    c.t.Remove("a");
    c.t.File("a", 1);
    EXPECT_EQ(DeleteFilesIn(c.t.root(), c.t / "a\\b\\"), ERROR_DIRECTORY);
    EXPECT_TRUE(Exists(c.t / "d"));
    EXPECT_TRUE(Exists(c.t / "a"));
}

TEST(WindowsClear, RefusesADirectorySwappedForALink) {
    WinTree t;
    t.File("victim\\precious", 1);
    t.File("victim\\inner\\precious", 1);
    t.Dir("d");
    t.Dir("up");
    t.Remove("d");
    t.Remove("up");
    // Both links lead to victim: d is the directory acted on, up is one passed on the way.
    if (!MadeDirectoryLink(t / "d", t / "victim") || !MadeDirectoryLink(t / "up", t / "victim"))
        GTEST_SKIP() << "no directory link could be made here";
    EXPECT_EQ(DeleteFilesIn(t.root(), t / "d\\"), ERROR_DIRECTORY);
    EXPECT_EQ(DeleteFilesIn(t.root(), t / "up\\inner\\"), ERROR_DIRECTORY);
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / "d\\"), ERROR_DIRECTORY);
    EXPECT_TRUE(Exists(t / "victim\\precious"));
    EXPECT_TRUE(Exists(t / "victim\\inner\\precious"));
    // Removing a directory link takes away the link and leaves its target, so the victim checks
    // alone would not reveal that d had been removed.
    EXPECT_TRUE(Exists(t / "d"));
}

TEST(WindowsClear, ReportsAMissingDirectoryOrOneNotBelowTheRoot) {
    WinTree t;
    t.File("outside\\f", 1);
    EXPECT_EQ(DeleteFilesIn(t / "in\\", t / "in\\..\\outside\\"), ERROR_BAD_PATHNAME);
    EXPECT_TRUE(Exists(t / "outside\\f"));
    EXPECT_EQ(DeleteFilesIn(t.root(), t / "missing\\"), ERROR_FILE_NOT_FOUND);
    // A missing name on the way gives the same code as a missing last name, where a plain Win32
    // call would report ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(DeleteFilesIn(t.root(), t / "missing\\below\\"), ERROR_FILE_NOT_FOUND);
    t.Dir("empty");
    // Nothing to delete counts as success.
    EXPECT_EQ(DeleteFilesIn(t.root(), t / "empty\\"), 0);
}

TEST(WindowsDelete, RemovesOnlyAnEmptyDirectory) {
    WinTree t;
    t.Dir("empty");
    t.Dir("\xD0\xBF\xD1\x83\xD1\x81\xD1\x82\xD0\xBE");
    t.File("full\\f", 1);
    t.Dir("with-sub\\sub");
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / "EMPTY\\"), 0);
    EXPECT_FALSE(Exists(t / "empty"));
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / "\xD0\xBF\xD1\x83\xD1\x81\xD1\x82\xD0\xBE\\"), 0);
    EXPECT_FALSE(Exists(t / "\xD0\xBF\xD1\x83\xD1\x81\xD1\x82\xD0\xBE"));
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / "full\\"), ERROR_DIR_NOT_EMPTY);
    // An empty subdirectory is content as well: the removal does not recurse.
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / "with-sub\\"), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(Exists(t / "full\\f"));
    EXPECT_TRUE(Exists(t / "with-sub\\sub"));
    EXPECT_EQ(RemoveEmptyDirectory(t.root(), t / "missing\\"), ERROR_FILE_NOT_FOUND);
}

TEST(WindowsDelete, TheScanRootItselfWhenEmpty) {
    WinTree t;
    t.Dir("scanned");
    t.File("full\\f", 1);
    const std::string root = Lower(t / "scanned\\");
    EXPECT_EQ(RemoveEmptyDirectory(Lower(t / "full\\"), t / "full\\"), ERROR_DIR_NOT_EMPTY);
    EXPECT_EQ(RemoveEmptyDirectory(root, t / "scanned\\"), 0);
    EXPECT_FALSE(Exists(t / "scanned"));
}

}  // namespace
}  // namespace talvek::platform
