// The largest files, kinds and ages from the Windows walk: sizes and modification times come
// from the directory listing (FindFirstFileExW), the same for one and for eight threads.

#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "scan/walk.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

namespace talvek {
namespace {

using test::WinTree;

// Sets the last write time of `rel` to `unixSeconds`.
void Dated(const WinTree& t, const std::string& rel, int64_t unixSeconds) {
    const std::wstring path = platform::windows::ExtendedPath(platform::windows::ToWide(t / rel));
    // FILE_WRITE_ATTRIBUTES is all SetFileTime needs, and OPEN_EXISTING makes a misspelt name fail
    // instead of creating a new file.
    const HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failure here returns from this helper only; the calling test carries on with the file
    // undated.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FILETIME counts 100 ns ticks from 1601, which lies 11,644,473,600 s before the Unix epoch:
    // 1,800,000,000 becomes 13,444,473,600 s, or 134,444,736,000,000,000 ticks.
    const uint64_t ticks = static_cast<uint64_t>(unixSeconds + 11'644'473'600) * 10'000'000;
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}

TEST(WindowsFiles, LargestKindsAndAgesFromTheListing) {
    WinTree t;
    constexpr int64_t start = 1'800'000'000, day = 86400;
    t.File("a\\Big.ISO", int64_t{5} << 30);  // beyond 32 bits
    t.File("a\\b\\clip.mp4", 3000);
    t.File("a\\b\\notes", 2000);
    t.File("c\\\xc3\xa9t\xc3\xa9.TXT", 1000);
    t.File("c\\README", 1000);
    // Dated after all files are written, since a write would reset the time. Each age lands in a
    // class of its own: 3 days, 400 days, a day ahead, ten years, one minute.
    Dated(t, "a\\Big.ISO", start - 3 * day);
    Dated(t, "a\\b\\clip.mp4", start - 400 * day);
    Dated(t, "a\\b\\notes", start + day);
    Dated(t, "c\\\xc3\xa9t\xc3\xa9.TXT", start - 10 * 365 * day);
    Dated(t, "c\\README", start - 60);
    std::string first;
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        ScanState s;
        // A fresh tally per pass keeps counts from adding up. It keeps three files, so the two of
        // 1000 bytes drop out and their tie cannot affect the order.
        s.Files = std::make_unique<FileTally>(start, 3);
        Walk(s, t.root(), threads, [] {});
        const std::vector<KeptFile> largest = s.Files->largest().Sorted();
        ASSERT_EQ(largest.size(), 3u);
        // Cut to 32 bits, 5 GiB would be 1 GiB and still rank first, so the exact size is
        // compared.
        EXPECT_EQ(largest[0], (KeptFile{int64_t{5} << 30, int64_t{5} << 30, start - 3 * day,
                                        t / "a\\Big.ISO"}));
        EXPECT_EQ(largest[1].path, t / "a\\b\\clip.mp4");
        EXPECT_EQ(largest[1].mtime, start - 400 * day);
        EXPECT_EQ(largest[2].path, t / "a\\b\\notes");
        std::map<std::string, int64_t> kinds;
        // Kinds ignore case, and the two names without an extension share "(none)".
        for (const KindCount& k : s.Files->Kinds()) kinds[k.kind] = k.count.files;
        EXPECT_EQ(kinds, (std::map<std::string, int64_t>{
                             {".iso", 1}, {".mp4", 1}, {".txt", 1}, {"(none)", 2}}));
        const auto& ages = s.Files->ages();
        EXPECT_EQ(ages[static_cast<size_t>(AgeClass::Day)].files, 1);
        EXPECT_EQ(ages[static_cast<size_t>(AgeClass::Week)].files, 1);
        EXPECT_EQ(ages[static_cast<size_t>(AgeClass::TwoYears)].files, 1);
        EXPECT_EQ(ages[static_cast<size_t>(AgeClass::Older)].files, 1);
        EXPECT_EQ(ages[static_cast<size_t>(AgeClass::Future)].files, 1);
        // The total covers all five files, including those not among the largest.
        EXPECT_EQ(s.Files->Total().bytes, s.TotalBytes);
    }
}

}  // namespace
}  // namespace talvek
