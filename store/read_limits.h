// What a file that is opened may hold: the bounds and rules both readers (the save, the ncdu
// export) apply to what they take from it.
//
// A decompressed stream can be any size, so no length read from it is trusted: every string is
// bounded by what a file system could have given the walk, and memory follows the entries.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace talvek::store {

// A name in a directory: Linux allows 255 bytes (NAME_MAX), NTFS 255 UTF-16 units (up to 765
// bytes of UTF-8), and gdu writes each byte of a name that is not UTF-8 as U+FFFD (3 bytes).
constexpr size_t kMaxName = 3 * 255;
// The scan root, a path as the system takes it (PATH_MAX). Paths below it are not bounded: the
// walk reaches any depth, and a record stores its own name only.
constexpr size_t kMaxRoot = 4096;
// A protocol line, an exclusion pattern, a volume label: an error line names a whole path, which
// may be far longer than PATH_MAX in a deep tree, so the bound is generous.
constexpr size_t kMaxLine = 64 * 1024;

// Why `name` (without separator) cannot be a directory entry's name, or nullptr when it can:
// empty, "." or "..", holding a NUL byte or `separator`, or longer than kMaxName.
inline const char* BadName(std::string_view name, char separator) {
    if (name.empty()) return "an empty name";
    if (name == "." || name == "..") return "a name \".\" or \"..\"";
    if (name.find('\0') != std::string_view::npos) return "a name holding a NUL byte";
    if (name.find(separator) != std::string_view::npos) return "a name holding a separator";
    if (name.size() > kMaxName) return "a name longer than a file system allows";
    return nullptr;
}

// The protocol line of an opened scan whose sums AddSizes held.
inline constexpr char kCappedLine[] =
    "Sizes held at 9223372036854775807 bytes: some sums are larger";

// a + b for sizes (b at least 0), held at INT64_MAX instead of wrapping; `capped` is set then.
inline int64_t AddSizes(int64_t a, int64_t b, bool& capped) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) {
        capped = true;
        return std::numeric_limits<int64_t>::max();
    }
    return a + b;
}

}  // namespace talvek::store
