// The Windows layer's system texts and queries, as far as they do not depend on the machine.

#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/windows/dir_read.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace talvek::platform {
namespace {

TEST(WindowsErrorText, SystemTextWithoutTrailingStopsBlanksOrLineBreaks) {
    for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                           ERROR_FILENAME_EXCED_RANGE}) {
        const std::string text = ErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find_last_not_of(". \r\n"), text.size() - 1) << code << ": " << text;
    }
    EXPECT_EQ(ErrorText(0x2FFFFFFF), "");  // no such message
}

TEST(WindowsVolumes, DriveWithoutAVolumeHasNoLabelAndNoSizes) {
    // The first letter that names no drive on this machine.
    const DWORD used = GetLogicalDrives();
    char letter = 0;
    for (char c = 'Z'; c >= 'D' && !letter; --c)
        if ((used & (1u << (c - 'A'))) == 0) letter = c;
    if (!letter) GTEST_SKIP() << "every drive letter is in use";
    const std::string root = std::string(1, letter) + ":\\data";
    EXPECT_EQ(VolumeLabel(root), "");
    const DiskSpace d = QueryDiskSpace(root);
    EXPECT_EQ(d.size, -1);
    EXPECT_EQ(d.free, -1);
}

TEST(WindowsVolumes, AnyPathOnADriveIsAnsweredForItsRoot) {
    const DiskSpace root = QueryDiskSpace("C:\\");
    ASSERT_GT(root.size, 0);
    EXPECT_GE(root.free, 0);
    EXPECT_LE(root.free, root.size);
    for (const char* p : {"c:\\", "C:", "c:\\no\\such\\dir\\"}) {
        EXPECT_EQ(QueryDiskSpace(p).size, root.size) << p;
        EXPECT_EQ(VolumeLabel(p), VolumeLabel("C:\\")) << p;
    }
}

// Local midnight of the day `t` falls on, as the system's time zone has it.
TimePoint LocalMidnight(TimePoint t) { return t - LocalTimeOfDay(t); }

TEST(WindowsDateTime, DateAloneAtMidnightDateAndLongTimeOtherwise) {
    const TimePoint midnight = LocalMidnight(std::chrono::system_clock::now());
    EXPECT_EQ(LocalTimeOfDay(midnight), std::chrono::seconds(0));
    const std::string date = DateTimeText(midnight);
    ASSERT_FALSE(date.empty());
    const TimePoint later = midnight + std::chrono::seconds(13 * 3600 + 5 * 60 + 9);
    EXPECT_EQ(LocalTimeOfDay(later), std::chrono::seconds(13 * 3600 + 5 * 60 + 9));
    const std::string text = DateTimeText(later);
    ASSERT_TRUE(text.starts_with(date + " ")) << text;
    const std::string time = text.substr(date.size() + 1);
    const auto m = time.find("05"), s = time.find("09");
    EXPECT_TRUE(m != std::string::npos && s != std::string::npos && m < s) << time;
}

TEST(WindowsDateTime, ElapsedTimeDropsDaysAndHasNoDayHalfMarker) {
    using std::chrono::seconds;
    const std::string t = ElapsedText(seconds(13 * 3600 + 2 * 60 + 3));
    EXPECT_TRUE(t.starts_with("13")) << t;  // a 24-hour clock, whatever the locale's
    EXPECT_TRUE(t.find("02") != std::string::npos && t.ends_with("03")) << t;
    EXPECT_EQ(ElapsedText(seconds(2 * 86400 + 3723)), ElapsedText(seconds(3723)));
    EXPECT_NE(ElapsedText(seconds(0)), "");
}

TEST(WindowsLongPaths, ExtendedFormOfEachKindOfPath) {
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"C:\\Data\\", L"\\\\?\\C:\\Data\\"},
        {L"c:/a/./b/../c", L"\\\\?\\c:\\a\\c"},  // resolved as Win32 would, letter as typed
        {L"\\\\server\\share\\dir\\", L"\\\\?\\UNC\\server\\share\\dir\\"},
        {L"\\\\?\\C:\\x\\..\\y", L"\\\\?\\C:\\x\\..\\y"},  // already extended: untouched
        {L"\\\\.\\C:\\", L"\\\\.\\C:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::ExtendedPath(c.in), c.out) << windows::ToUtf8(c.in);
    // A relative path is taken against the current directory.
    wchar_t cwd[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    ASSERT_GT(n, 0u);
    std::wstring expected = L"\\\\?\\" + std::wstring(cwd, n);
    if (expected.back() != L'\\') expected += L'\\';
    EXPECT_EQ(windows::ExtendedPath(L"sub\\"), expected + L"sub\\");
}

TEST(WindowsLinks, OnlyNameSurrogateReparsePointsCountAsLinks) {
    constexpr unsigned long kDir = FILE_ATTRIBUTE_DIRECTORY;
    constexpr unsigned long kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        unsigned long attributes;
        unsigned long tag;
        bool link;
    } cases[] = {
        {kDir, 0, false},
        {kDir | kReparse, IO_REPARSE_TAG_SYMLINK, true},
        {kDir | kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},  // junctions, mounted volumes
        {kReparse, IO_REPARSE_TAG_SYMLINK, true},             // a file link
        {kDir | kReparse, 0x9000601A, false},                 // a cloud-files placeholder: data
        {kDir | kReparse, IO_REPARSE_TAG_DEDUP, false},
        {kDir, IO_REPARSE_TAG_SYMLINK, false},  // the tag means nothing without the attribute
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::IsLink(c.attributes, c.tag), c.link) << std::hex << c.tag;
}

// A walk's workers run a level below the thread that starts them, from the first line of their
// body, down to the lowest level; other threads start at normal, as Windows starts them.
TEST(WindowsThreads, BelowIsALevelUnderTheStarter) {
    const struct {
        int starter;
        ThreadPriority priority;
        int worker;
    } cases[] = {
        {THREAD_PRIORITY_NORMAL, ThreadPriority::Default, THREAD_PRIORITY_NORMAL},
        {THREAD_PRIORITY_NORMAL, ThreadPriority::Below, THREAD_PRIORITY_BELOW_NORMAL},
        {THREAD_PRIORITY_HIGHEST, ThreadPriority::Below, THREAD_PRIORITY_ABOVE_NORMAL},
        {THREAD_PRIORITY_LOWEST, ThreadPriority::Below, THREAD_PRIORITY_LOWEST},
        {THREAD_PRIORITY_IDLE, ThreadPriority::Below, THREAD_PRIORITY_IDLE},
        {THREAD_PRIORITY_HIGHEST, ThreadPriority::Default, THREAD_PRIORITY_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("starter " + std::to_string(c.starter));
        int worker = 100, result = -1, after = 100;
        std::thread([&] {
            if (!SetThreadPriority(GetCurrentThread(), c.starter)) return;
            Thread t;
            result = t.Start([&] { worker = CurrentThreadPriority(); }, 64 * 1024, c.priority);
            t.Join();
            after = CurrentThreadPriority();
        }).join();
        ASSERT_EQ(result, 0);
        EXPECT_EQ(worker, c.worker);
        EXPECT_EQ(after, c.starter);
    }
    int walkWorker = 100;
    Thread t;
    ASSERT_EQ(StartThread(
                  t, [&] { walkWorker = CurrentThreadPriority(); }, 64 * 1024),
              0);
    t.Join();
    EXPECT_LT(walkWorker, CurrentThreadPriority());
}

}  // namespace
}  // namespace talvek::platform
