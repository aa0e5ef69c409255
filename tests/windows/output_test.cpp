// Output files on Windows: replaced whole through a temporary file beside them, which never
// stays; two names of one file are one output; and the machine has a name.

#include "platform/output.h"
#include "platform/machine.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace talvek::platform {
namespace {

using test::WinTree;

// At most 4096 bytes are returned. "(none)" tells a file that cannot be opened from an empty one;
// as only reading is shared, a file still open for writing gives "(none)" too.
std::string Read(const std::string& path) {
    const HANDLE h = CreateFileW(windows::ExtendedPath(windows::ToWide(path)).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "(none)";
    std::string bytes(4096, '\0');
    DWORD n = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
    bytes.resize(n);
    return bytes;
}

// The names in the tree's root.
int Entries(const WinTree& t) {
    WIN32_FIND_DATAW d;
    const HANDLE h = FindFirstFileW(windows::ExtendedPath(windows::ToWide(t / "*")).c_str(), &d);
    int n = 0;
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        // A directory lists itself and its parent as well; without this an empty tree would count
        // 2.
        if (std::wstring_view(d.cFileName) != L"." && std::wstring_view(d.cFileName) != L"..") ++n;
    } while (FindNextFileW(h, &d));
    FindClose(h);
    return n;
}

TEST(WindowsOutput, AFileIsReplacedWholeOrNotAtAll) {
    WinTree t;
    const std::string f = t / "f\xc3\xa9.tvk";
    int error = 0;
    {
        // The block ends the output's life before the result is read.
        auto out = OpenOutput(f, error);
        ASSERT_TRUE(out) << error;
        EXPECT_EQ(out->Write("first"), 0);
        // Nothing has the final name yet, so the single entry is the temporary one; after the
        // commit the count is again 1 because it took that name.
        EXPECT_EQ(Entries(t), 1) << "the temporary file";
        EXPECT_EQ(out->Commit(), 0);
    }
    EXPECT_EQ(Read(f), "first");
    EXPECT_EQ(Entries(t), 1);
    {
        auto out = OpenOutput(f, error);
        ASSERT_TRUE(out) << error;
        EXPECT_EQ(out->Write("second, never committed"), 0);
        // The old contents stay readable while the new ones are pending; leaving the block without
        // Commit must discard them.
        EXPECT_EQ(Read(f), "first");
    }
    EXPECT_EQ(Read(f), "first");
    EXPECT_EQ(Entries(t), 1) << "a temporary file stayed";
    t.Dir("d");
    // A directory is refused on opening, before anything is written.
    EXPECT_FALSE(OpenOutput(t / "d", error));
    EXPECT_NE(error, 0);
}

TEST(WindowsOutput, TwoNamesOfOneFileAreOneOutput) {
    WinTree t;
    t.File("f", 3);
    t.Dir("sub");
    EXPECT_TRUE(SameOutput(t / "f", t / "sub\\..\\f"));
    EXPECT_TRUE(SameOutput(t / "F", t / "f"));
    // Neither name exists, so the answer cannot come from comparing opened files.
    EXPECT_TRUE(SameOutput(t / "new", t / "sub\\..\\NEW"));
    EXPECT_FALSE(SameOutput(t / "f", t / "sub\\f"));
    // NUL is a device that keeps nothing, so two outputs to it do not collide.
    EXPECT_FALSE(SameOutput("NUL", "NUL"));
    EXPECT_TRUE(SameOutput("-", "-"));
}

TEST(WindowsOutput, TheMachineHasAName) { EXPECT_FALSE(ThisMachine().host.empty()); }

}  // namespace
}  // namespace talvek::platform
