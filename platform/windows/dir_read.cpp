// FindFirstFileExW over "<dir>\*" until ERROR_NO_MORE_FILES, then FindClose, so that no handle
// stays open while a caller descends.
//
// Links: a directory entry that is a name-surrogate reparse point (a symbolic link, a junction,
// a volume mount point) is reported as a non-directory and so never entered. NTFS has no hard
// links to directories, so without links the tree has no cycles and no directory can be on the
// current path twice.

#include "platform/windows/dir_read.h"

#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <windows.h>

namespace talvek::platform::windows {

namespace {

// Entries the enumeration admits: read-only, hidden, system, volume label, directory and
// archive. An entry is left out when it carries one of the attributes that must be asked for
// (hidden, system, volume label, directory) and the mask does not ask for it; with every one of
// them asked for, nothing is left out.
constexpr DWORD kVolumeLabel = 0x08;  // the DOS attribute; NT never reports it
constexpr DWORD kAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | kVolumeLabel | FILE_ATTRIBUTE_DIRECTORY |
                                 FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kMustAskFor =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | kVolumeLabel | FILE_ATTRIBUTE_DIRECTORY;
static_assert(kAttributeMask == 0x3F);

bool Admitted(DWORD attributes) { return (attributes & ~kAttributeMask & kMustAskFor) == 0; }

bool IsDotOrDotDot(const wchar_t* n) {
    return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
}

// A FILETIME (100 ns ticks since 1601) as whole seconds since 1970, floored.
int64_t UnixSeconds(const FILETIME& t) {
    const auto ticks =
        static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kEpochGap = 11'644'473'600;  // seconds from 1601 to 1970
    return ticks / kTicksPerSecond - kEpochGap;
}

int64_t CountedSize(const WIN32_FIND_DATAW& d) {
    if ((d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kVolumeLabel)) != 0) return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
}

}  // namespace

bool IsLink(unsigned long attributes, unsigned long reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(reparseTag);
}

bool FileDetails(const std::wstring& path, int64_t& disk, bool& multiLink,
                 DirCursor::Identity& key) {
    const HANDLE h = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILE_STANDARD_INFO standard{};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
                    GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return false;
    disk = standard.AllocationSize.QuadPart;
    multiLink = standard.NumberOfLinks > 1;
    key = {info.dwVolumeSerialNumber,
           (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

DirCursor::Result EntryReader::ReadAll(const std::wstring& path, std::string& names,
                                       std::vector<DirCursor::Entry>& entries,
                                       std::vector<DirCursor::Identity>& keys, bool details,
                                       const std::atomic<bool>* stop) {
    listed_.clear();
    stopped_ = false;
    WIN32_FIND_DATAW d;
    const std::wstring pattern = path + L"*";
    const HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // Nothing matched "*": an existing directory without even "." and "..", which is what
        // an empty drive root gives. A missing directory is ERROR_PATH_NOT_FOUND.
        if (e == ERROR_FILE_NOT_FOUND) return {DirCursor::Status::Read, 0};
        return {DirCursor::Status::Failed, static_cast<int>(e)};
    }
    int error = 0;
    for (;;) {
        if (!IsDotOrDotDot(d.cFileName) && Admitted(d.dwFileAttributes)) {
            const std::string name = ToUtf8(d.cFileName);
            // dwReserved0 holds the reparse tag when the attribute is set.
            const bool isDir = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                               !IsLink(d.dwFileAttributes, d.dwReserved0);
            const int64_t size = CountedSize(d);
            Listed x{names.size(), name.size(), isDir,  false,
                     size,         size,        {0, 0}, UnixSeconds(d.ftLastWriteTime)};
            // A file that cannot be opened keeps its apparent size as its allocated one.
            if (details && !isDir && !FileDetails(path + d.cFileName, x.disk, x.multiLink, x.key))
                x.disk = size;
            if (isDir) x.disk = 0;
            listed_.push_back(x);
            names += name;
        }
        if (stop && stop->load(std::memory_order_relaxed)) {
            stopped_ = true;
            break;
        }
        if (!FindNextFileW(h, &d)) {
            if (const DWORD e = GetLastError(); e != ERROR_NO_MORE_FILES)
                error = static_cast<int>(e);
            break;
        }
    }
    FindClose(h);
    entries.reserve(entries.size() + listed_.size());
    keys.reserve(keys.size() + listed_.size());
    for (const Listed& x : listed_) {
        entries.push_back({std::string_view(names).substr(x.offset, x.length), x.isDir, x.multiLink,
                           x.size, x.disk, x.mtime});
        keys.push_back(x.key);
    }
    return {DirCursor::Status::Read, error};
}

std::wstring ChildPath(const std::wstring& parent, std::string_view name) {
    std::wstring path = parent;
    path += ToWide(name);
    path.push_back(L'\\');
    return path;
}

std::wstring RootPath(const std::string& root) {
    std::wstring wide = ExtendedPath(ToWide(root));
    if (!wide.empty() && wide.back() != L'\\') wide.push_back(L'\\');
    return wide;
}

}  // namespace talvek::platform::windows
