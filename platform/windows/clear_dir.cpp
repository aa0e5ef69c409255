// Clear and Delete on Windows: the files directly in a directory, and the directory itself, both
// through handles opened below the scan root without following links (below_root.h).
//
// Read-only files are deleted like any other, as on Linux, where only the directory's
// permissions count: the attribute is taken off the open file just before its deletion (and put
// back if the deletion is refused). Hidden and system files are deleted too.

#include "platform/shell.h"

#include "platform/windows/below_root.h"

#include <winternl.h>

#include <string>
#include <vector>

namespace talvek::platform {

namespace {

// No file system name holds a NUL byte; a path with one is cut short where the system reads it.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

using windows::ClearDeletes;
using windows::Handle;
using windows::OpenDirBelowRoot;
using windows::OpenRelative;
using windows::OpenResult;

constexpr LONG kStatusObjectNameNotFound = static_cast<LONG>(0xC0000034);
constexpr LONG kStatusFileIsADirectory = static_cast<LONG>(0xC00000BA);
constexpr LONG kStatusCannotDelete = static_cast<LONG>(0xC0000121);

// The names of the entries in the open directory `dir` that Clear deletes, read to the end
// before anything is deleted.
int ReadCandidates(HANDLE dir, std::vector<std::wstring>& names) {
    std::vector<LONGLONG> storage(8 * 1024);  // 64 KiB, aligned for the records
    auto* const buffer = reinterpret_cast<unsigned char*>(storage.data());
    const auto size = static_cast<DWORD>(storage.size() * sizeof(LONGLONG));
    for (;;) {
        if (!GetFileInformationByHandleEx(dir, FileIdBothDirectoryInfo, buffer, size)) {
            const DWORD e = GetLastError();
            return e == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(e);
        }
        for (size_t at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L".." && ClearDeletes(info->FileAttributes))
                names.emplace_back(name);
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
}

bool SetAttributes(HANDLE h, DWORD attributes) {
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool MarkForDeletion(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

// Takes the read-only attribute off the open file `h` and marks it for deletion, putting the
// attribute back if that is refused too.
int MarkReadOnlyForDeletion(HANDLE h) {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return static_cast<int>(GetLastError());
    const DWORD attributes = basic.FileAttributes;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return ERROR_ACCESS_DENIED;
    if (!SetAttributes(h, attributes & ~FILE_ATTRIBUTE_READONLY))
        return static_cast<int>(GetLastError());
    if (MarkForDeletion(h)) return 0;
    const int error = static_cast<int>(GetLastError());
    SetAttributes(h, attributes);
    return error;
}

// Deletes the non-directory `name` in `dir`: 0 also when it is gone or a directory took its
// place since it was listed. One open that deletes on close; only a file the system refuses to
// delete that way (read-only) is opened again to take the attribute off.
int DeleteEntry(HANDLE dir, const std::wstring& name) {
    LONG status = 0;
    const OpenResult file =
        OpenRelative(dir, name, DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &status);
    if (status == kStatusObjectNameNotFound || status == kStatusFileIsADirectory) return 0;
    if (status != kStatusCannotDelete) return file.error;
    const OpenResult readOnly =
        OpenRelative(dir, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                     FILE_NON_DIRECTORY_FILE, &status);
    if (status == kStatusObjectNameNotFound || status == kStatusFileIsADirectory) return 0;
    if (readOnly.error != 0) return readOnly.error;
    return MarkReadOnlyForDeletion(readOnly.handle.get());
}

}  // namespace

int DeleteFilesIn(const std::string& root, const std::string& dir) {
    if (HoldsNul(root) || HoldsNul(dir)) return ERROR_INVALID_NAME;
    const OpenResult opened = OpenDirBelowRoot(root, dir, FILE_LIST_DIRECTORY);
    if (opened.error != 0) return opened.error;
    std::vector<std::wstring> names;
    int first = ReadCandidates(opened.handle.get(), names);
    for (const std::wstring& name : names) {
        const int error = DeleteEntry(opened.handle.get(), name);
        if (first == 0) first = error;
    }
    return first;
}

// RemoveDirectoryW's own steps (open for deletion, mark, close) on the handle opened carefully,
// so that the directory removed is the one checked.
int RemoveEmptyDirectory(const std::string& root, const std::string& dir) {
    if (HoldsNul(root) || HoldsNul(dir)) return ERROR_INVALID_NAME;
    const OpenResult opened = OpenDirBelowRoot(root, dir, DELETE);
    if (opened.error != 0) return opened.error;
    return MarkForDeletion(opened.handle.get()) ? 0 : static_cast<int>(GetLastError());
}

}  // namespace talvek::platform
