// On-disk sizes and hard links on Windows: the allocation size and link count come from each
// file's standard information, asked for only when a walk option needs them.

#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "scan/walk.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace talvek {
namespace {

using test::WinTree;

std::wstring Api(const std::string& path) {
    return platform::windows::ExtendedPath(platform::windows::ToWide(path));
}

// A file with `bytes` of real data.
void Written(const WinTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    const HANDLE h = CreateFileW(Api(t / rel).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::string data(bytes, 'x');
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(bytes), &written, nullptr));
    CloseHandle(h);
}

struct Walked {
    int64_t total, other, root;
};

Walked WalkWith(const WinTree& t, bool diskUsage, bool linksOnce, unsigned threads) {
    ScanState s;
    s.Options.diskUsage = diskUsage;
    s.Options.linksOnce = linksOnce;
    Walk(s, t.root(), threads, [] {});
    EXPECT_TRUE(s.Log.Lines().empty());
    return {s.TotalBytes, s.TotalOtherBytes, s.Dirs.at(0).rootsize};
}

TEST(WindowsAccounting, AllocationSizeAndHardLinksFromTheStandardInformation) {
    WinTree t;
    Written(t, "a\\data", 5000);
    t.Dir("b");
    if (!CreateHardLinkW(Api(t / "b\\link").c_str(), Api(t / "a\\data").c_str(), nullptr))
        GTEST_SKIP() << "no hard links here: error " << GetLastError();
    for (unsigned threads : {1u, 2u}) {
        const Walked apparent = WalkWith(t, false, false, threads);
        EXPECT_EQ(apparent.total, 10000) << threads;
        const Walked disk = WalkWith(t, true, false, threads);
        EXPECT_EQ(disk.other, 10000);  // the apparent size beside the allocated one
        EXPECT_GE(disk.total, 10000);
        EXPECT_EQ(disk.total % 1024, 0) << disk.total;  // whole clusters, counted twice
        const Walked once = WalkWith(t, true, true, threads);
        EXPECT_EQ(once.total * 2, disk.total) << threads;
        EXPECT_EQ(once.other, 5000);
    }
}

TEST(WindowsAccounting, SparseFileTakesLessOnDisk) {
    WinTree t;
    t.File("sparse", int64_t{1} << 30);
    const Walked disk = WalkWith(t, true, false, 1);
    EXPECT_EQ(disk.other, int64_t{1} << 30);
    if (disk.total == disk.other) GTEST_SKIP() << "this file system allocates the whole file";
    EXPECT_LT(disk.total, int64_t{1} << 20);
}

}  // namespace
}  // namespace talvek
