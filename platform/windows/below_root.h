// Opening a directory below the scan root without following links, for Clear and Delete.
//
// Between the question and the deletion any directory on the way may have been swapped for a
// junction or a symbolic link to a place the user never confirmed. So the root is opened once
// by its path, and each name below it is opened relative to its parent's handle with
// the link itself as the object (FILE_OPEN_REPARSE_POINT); a reparse point or a non-directory on
// the way ends the walk down with ERROR_DIRECTORY, as ENOTDIR does on Linux.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvek::platform::windows {

// A handle closed when it goes out of scope.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(Handle&& other) noexcept : h_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    HANDLE get() const { return h_; }
    HANDLE Release();

  private:
    HANDLE h_ = nullptr;
};

// The names between `root` and `dir` (which begins with `root`, ASCII letters compared without
// case, at a name boundary), split at '\' and '/', empty ones left out; none when `dir` is the
// root itself. Nothing when `dir` does not begin with `root` or holds a ".." name.
std::optional<std::vector<std::wstring>> NamesBelowRoot(const std::string& root,
                                                        const std::string& dir);

// Whether an object with these attributes may be passed through or acted on as a directory:
// 0 when it is a directory and no reparse point (of any kind: a link, a junction, a mounted
// volume or a placeholder may each lead elsewhere), else ERROR_DIRECTORY.
int DirectoryVerdict(unsigned long attributes);

// Whether Clear deletes an entry listed with these attributes: everything but directories
// (links to directories are directories on Windows and stay too).
bool ClearDeletes(unsigned long attributes);

// A Win32 error code, or 0 and the handle.
struct OpenResult {
    Handle handle;
    int error = 0;
};

// Opens `name` in the directory `parent` as the object itself (a link is not followed), with
// `access` and the NtCreateFile `options` (FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE, ...).
// The status is given as its Win32 code; `status`, when given, receives the NTSTATUS. `share`
// is what others may do meanwhile (without FILE_SHARE_DELETE nobody renames it while it is open).
constexpr unsigned long kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
OpenResult OpenRelative(HANDLE parent, std::wstring_view name, ACCESS_MASK access, ULONG options,
                        LONG* status = nullptr, unsigned long share = kShareAll);

// Opens `dir` for `access` (besides reading its attributes): the root by its path as `dir` spells
// it, following links as the walk did, then each name below it relative to its parent, refused
// when it is no plain directory. A `dir` not below the root gives ERROR_BAD_PATHNAME.
OpenResult OpenDirBelowRoot(const std::string& root, const std::string& dir, ACCESS_MASK access);

}  // namespace talvek::platform::windows
