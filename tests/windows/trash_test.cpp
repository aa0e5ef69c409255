// Move to Trash on Windows: the refusals made before the shell is asked (the root itself, a path
// not below it, a ".." name, a file where a directory was named), each leaving everything in
// place; and a file and a directory with a non-ASCII name handed to the Recycle Bin. Under Wine
// the shell's file operation may be missing or may not recycle: those cases then skip and say
// why (the refusals still run).

#include "platform/trash.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace talvek::platform {
namespace {

using test::WinTree;

bool Exists(const std::string& path) {
    return GetFileAttributesW(windows::ExtendedPath(windows::ToWide(path)).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsTrash, RefusalsLeaveEverything) {
    WinTree t;
    t.Dir("root\\d");
    t.File("root\\f", 10);
    t.Dir("outside\\d");
    struct Case {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"the root itself", t / "root\\", ERROR_INVALID_PARAMETER},
        {"outside the root", t / "outside\\d\\", ERROR_BAD_PATHNAME},
        {"a dot-dot name", t / "root\\..\\outside\\d\\", ERROR_BAD_PATHNAME},
        {"a file named as a directory", t / "root\\f\\", ERROR_DIRECTORY},
        {"missing", t / "root\\nothing", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const TrashResult r = MoveToTrash(t / "root\\", c.path);
        EXPECT_EQ(r.error, c.error) << c.name << ": " << r.reason;
        EXPECT_FALSE(r.reason.empty()) << c.name;
    }
    EXPECT_TRUE(Exists(t / "root\\d"));
    EXPECT_TRUE(Exists(t / "root\\f"));
    EXPECT_TRUE(Exists(t / "outside\\d"));
}

TEST(WindowsTrash, AFileAndADirectoryGoToTheRecycleBin) {
    WinTree t;
    t.Dir("root\\d\xc3\xa9\\sub");
    t.File("root\\d\xc3\xa9\\sub\\f", 100);
    t.File("root\\f\xc3\xa9.txt", 100);
    const TrashResult file = MoveToTrash(t / "root\\", t / "root\\f\xc3\xa9.txt");
    if (file.error != 0) {
        // A shell that cannot recycle (Wine's) refuses, and nothing is deleted instead.
        EXPECT_TRUE(Exists(t / "root\\f\xc3\xa9.txt"));
        GTEST_SKIP() << "the shell did not recycle: " << file.reason;
    }
    EXPECT_FALSE(Exists(t / "root\\f\xc3\xa9.txt"));
    const TrashResult dir = MoveToTrash(t / "root\\", t / "root\\d\xc3\xa9\\");
    ASSERT_EQ(dir.error, 0) << dir.reason;
    EXPECT_FALSE(Exists(t / "root\\d\xc3\xa9"));
    EXPECT_TRUE(dir.ticket.isDir);
    EXPECT_EQ(RestoreFromTrash(dir.ticket).error, ERROR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace talvek::platform
