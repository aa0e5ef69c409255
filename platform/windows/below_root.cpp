/*
 * Opens a directory below a root so that no link under the root is followed. The path is first
 * split into names by text alone, which rejects paths that do not lead below the root. Then the
 * root is opened by its path, links included, and each name is opened relative to the handle
 * before it, as itself even when it is a link. The attributes are read from that open handle, so
 * what was checked is what the next step starts from, whatever happens to the path meanwhile.
 * Errors are Win32 codes, and a handle is closed by its owner on every way out.
 */
#include "platform/windows/below_root.h"

#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <winternl.h>

namespace talvek::platform::windows {

namespace {

// Only ASCII is folded; the bytes of other UTF-8 characters must match exactly. Folding never
// changes a length, so the matched part of `dir` has exactly root.size() bytes, which both
// NamesBelowRoot and OpenDirBelowRoot count on when they cut it there.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The API path of the root: extended-length, without trailing separators except the one of a
// drive's root ("\\?\C:" would name the volume, not its root directory).
std::wstring RootApiPath(const std::string& root) {
    std::wstring path = ExtendedPath(ToWide(root));
    // "\\?\C:\" has 7 characters with the colon at index 5, and there the loop stops.
    // "\\?\C:\Data\" has 12 and loses its last one.
    while (path.size() > 1 && path.back() == L'\\' && !(path.size() == 7 && path[5] == L':'))
        path.pop_back();
    return path;
}

// Asks the open handle, not a path, so the answer is about the very object that was opened.
int Attributes(HANDLE h, DWORD& attributes) {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return static_cast<int>(GetLastError());
    attributes = basic.FileAttributes;
    return 0;
}

int AttributesVerdict(HANDLE h) {
    DWORD attributes = 0;
    if (const int error = Attributes(h, attributes)) return error;
    return DirectoryVerdict(attributes);
}

// The root was reached through whatever links its name holds; it only has to be a directory.
int RootVerdict(HANDLE h) {
    DWORD attributes = 0;
    if (const int error = Attributes(h, attributes)) return error;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

// What a directory on the way needs: traverse to open the next name below it, its attributes for
// the verdict, and SYNCHRONIZE, which a synchronous NtCreateFile handle requires. The caller's
// `access` is asked of the target alone.
constexpr ACCESS_MASK kPassThrough = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

}  // namespace

// Closes the handle held so far before taking over the other; without the self check it would
// close the one it is about to keep. Null means empty, so INVALID_HANDLE_VALUE must not be put
// into a Handle.
Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        if (h_) CloseHandle(h_);
        h_ = other.Release();
    }
    return *this;
}

Handle::~Handle() {
    if (h_) CloseHandle(h_);
}

HANDLE Handle::Release() {
    const HANDLE h = h_;
    h_ = nullptr;
    return h;
}

// An empty list means `dir` is the root itself, while nullopt means it does not lead below it.
// With root "C:\Data", "c:\data\a\\b\" gives "a" and "b": case, doubled separators and a trailing
// one do not matter.
std::optional<std::vector<std::wstring>> NamesBelowRoot(const std::string& root,
                                                        const std::string& dir) {
    if (root.empty() || !StartsWithIgnoringAsciiCase(dir, root)) return std::nullopt;
    const std::string_view rest = std::string_view(dir).substr(root.size());
    // "C:\Data" is no root of "C:\Database\".
    if (!IsSeparator(root.back()) && !rest.empty() && !IsSeparator(rest.front()))
        return std::nullopt;
    std::vector<std::wstring> names;
    size_t i = 0;
    while (i < rest.size()) {
        if (IsSeparator(rest[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view name = rest.substr(i, end - i);
        if (name == "..") return std::nullopt;  // would lead out of the tree
        names.push_back(ToWide(name));
        i = end;
    }
    return names;
}

// A junction or directory symbolic link carries both bits, so testing the directory bit alone
// would let it through.
int DirectoryVerdict(unsigned long attributes) {
    const bool plainDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    return plainDirectory ? 0 : ERROR_DIRECTORY;
}

// The directory bit alone decides. A symbolic link to a file lacks it and is deleted as the link;
// a junction has it and stays.
bool ClearDeletes(unsigned long attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0; }

OpenResult OpenRelative(HANDLE parent, std::wstring_view name, ACCESS_MASK access, ULONG options,
                        LONG* status, unsigned long share) {
    UNICODE_STRING object;
    // The string is counted, not NUL-terminated, and both lengths are in bytes: a name of 2
    // characters has Length 4.
    object.Buffer = const_cast<wchar_t*>(name.data());
    object.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object.MaximumLength = object.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    // FILE_OPEN takes only what exists and creates nothing. FILE_OPEN_REPARSE_POINT opens a link
    // itself instead of its target; without it AttributesVerdict would see the target's attributes
    // and the link would go unnoticed.
    const NTSTATUS s =
        NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share, FILE_OPEN,
                     options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status) *status = s;
    if (s < 0) return {Handle(), static_cast<int>(RtlNtStatusToDosError(s))};
    return {Handle(h), 0};
}

OpenResult OpenDirBelowRoot(const std::string& root, const std::string& dir, ACCESS_MASK access) {
    const std::optional<std::vector<std::wstring>> names = NamesBelowRoot(root, dir);
    if (!names) return {Handle(), ERROR_BAD_PATHNAME};
    // The root, spelled as in the row, is followed as its name resolves, as the walk did.
    const bool rootIsTarget = names->empty();
    // Leaving out FILE_FLAG_OPEN_REPARSE_POINT is what lets links in the root's own name be
    // followed. CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE h =
        CreateFileW(RootApiPath(dir.substr(0, root.size())).c_str(),
                    rootIsTarget ? access | FILE_READ_ATTRIBUTES : kPassThrough, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {Handle(), static_cast<int>(GetLastError())};
    OpenResult current{Handle(h), 0};
    if (const int error = RootVerdict(current.handle.get())) return {Handle(), error};
    for (const std::wstring& name : *names) {
        // Compares addresses, not text: in "a\b\a" the first name equals the last one but is not
        // the target.
        const bool last = &name == &names->back();
        OpenResult next =
            OpenRelative(current.handle.get(), name,
                         last ? access | FILE_READ_ATTRIBUTES : kPassThrough, FILE_DIRECTORY_FILE);
        if (next.error != 0) return next;
        if (const int error = AttributesVerdict(next.handle.get())) return {Handle(), error};
        // The parent's handle is closed only here, after the child was opened relative to it and
        // passed its check.
        current = std::move(next);
    }
    return current;
}

}  // namespace talvek::platform::windows
