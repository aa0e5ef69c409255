/*
 * Builds a scratch directory tree under the system's temporary path and takes it down again. The
 * methods append a relative name to the root, turn the result into an extended-length wide path
 * and pass it to MakeDirs or RemoveAll, which both recurse. A failed step while building throws
 * with the system's error code, whereas removal reports nothing, so an entry that is still held
 * simply stays behind.
 */
#include "win_tree.h"

#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <stdexcept>

namespace talvek::test {

namespace {

using platform::windows::ExtendedPath;
using platform::windows::ToUtf8;
using platform::windows::ToWide;

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

std::wstring Api(const std::string& path) { return ExtendedPath(ToWide(path)); }

// Tries the deepest directory first and climbs only when its parent is missing. For a\b\c with
// only a present, c fails, b is made, then c is tried again.
void MakeDirs(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return;
    const auto slash = path.find_last_of(L'\\', path.size() - 1);
    Check(GetLastError() == ERROR_PATH_NOT_FOUND && slash != std::wstring::npos, "mkdir");
    MakeDirs(path.substr(0, slash));
    Check(CreateDirectoryW(path.c_str(), nullptr) != 0, "mkdir " + ToUtf8(path));
}

void RemoveAll(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // A read-only entry would refuse deletion, so its attributes are reset first; the branch below
    // still uses the ones read before.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A link is removed itself and never descended into, which leaves its target's contents alone.
    // DeleteFileW refuses a directory link, hence the second call.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW d;
    const HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = d.cFileName;
            if (name != L"." && name != L"..") RemoveAll(path + L"\\" + name);
        } while (FindNextFileW(h, &d));
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

std::wstring NoTrailingSeparator(std::wstring p) {
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return p;
}

}  // namespace

WinTree::WinTree() {
    // Process id and counter keep concurrent trees apart; a leftover under a reused id is cleared
    // before the root is made.
    static std::atomic<unsigned> serial{0};
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    Check(n > 0 && n <= MAX_PATH, "GetTempPathW");
    const std::wstring dir = std::wstring(temp, n) + L"talvek-test-" +
                             std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(serial++);
    RemoveAll(ExtendedPath(dir));
    MakeDirs(ExtendedPath(dir));
    root_ = ToUtf8(dir) + "\\";
}

WinTree::~WinTree() { RemoveAll(NoTrailingSeparator(Api(root_))); }

void WinTree::Dir(const std::string& rel) const { MakeDirs(NoTrailingSeparator(Api(root_ + rel))); }

void WinTree::File(const std::string& rel, int64_t size) const {
    const std::wstring path = Api(root_ + rel);
    MakeDirs(path.substr(0, path.find_last_of(L'\\')));
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Check(h != INVALID_HANDLE_VALUE, "create " + rel);
    DWORD unused;
    // Must precede the resize, so that a file of several gigabytes need not occupy that much disk.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);  // best effort
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    // Closed before the check, since a throw would otherwise leak the handle.
    CloseHandle(h);
    Check(ok, "size " + rel);
}

void WinTree::Attributes(const std::string& rel, unsigned long attributes) const {
    Check(SetFileAttributesW(Api(root_ + rel).c_str(), attributes) != 0, "attributes " + rel);
}

void WinTree::Remove(const std::string& rel) const {
    RemoveAll(NoTrailingSeparator(Api(root_ + rel)));
}

}  // namespace talvek::test
