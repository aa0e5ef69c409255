// The info files and the directorysizes cache of a trash directory.

#include "platform/posix/trash_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace talvek::platform::posix {

namespace {

// The suffix counts against NAME_MAX too, so Candidate subtracts its 10 bytes before it cuts a
// name.
constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::string_view kSizes = "directorysizes";

// Explicit ASCII ranges keep the answer independent of the locale. Space, newline and '%' are not
// kept, which UpdateDirectorySizes relies on: an encoded name can neither end its line early nor
// add a field to it.
bool KeptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

// Takes both cases, though PercentEncode writes upper case only; -1 marks anything that is no hex
// digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// write may take fewer bytes than offered, so the rest is offered again until none is left. A call
// interrupted by a signal before it wrote anything is repeated, not reported.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Writes, syncs and closes `fd`; the first failure.
int Finish(int fd, std::string_view bytes) {
    // The descriptor is closed on every path, and a later failure does not replace an earlier one.
    // A failing close counts as well, since some file systems report a lost write only there.
    int error = WriteAll(fd, bytes);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// `wanted` with `suffix`, cut (at a byte that begins a UTF-8 sequence) so that the info file's
// name fits in NAME_MAX bytes.
std::string Candidate(std::string_view wanted, std::string_view suffix) {
    // With no suffix 255 - 10 = 245 bytes are left for the name, with ".2" 243. The suffix is
    // never cut, otherwise two candidates for a long name could come out the same.
    const size_t room = NAME_MAX - kInfoSuffix.size() - suffix.size();
    if (wanted.size() > room) {
        // wanted[cut] is the first byte dropped. While it is a continuation byte (10xxxxxx) the
        // cut would split a character, so it moves back to that character's first byte and the
        // whole character goes.
        size_t cut = room;
        while (cut > 1 && (static_cast<unsigned char>(wanted[cut]) & 0xC0) == 0x80) --cut;
        wanted = wanted.substr(0, cut);
    }
    std::string name(wanted);
    name += suffix;
    return name;
}

// The whole of the regular file `name` in `dir` (empty when there is none).
int ReadWhole(int dir, std::string_view name, std::string& out) {
    const int fd = openat(dir, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A missing file counts as empty, so the first trashed directory can start a cache. A link in
    // its place fails at O_NOFOLLOW and is reported instead of read.
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    // errno is taken before close, which may overwrite it.
    const int error = n < 0 ? errno : 0;
    close(fd);
    return error;
}

// The lines of `old` other than those naming `encoded`.
std::string WithoutEntry(std::string_view old, std::string_view encoded) {
    std::string kept;
    while (!old.empty()) {
        const size_t end = old.find('\n');
        const std::string_view line = old.substr(0, end);
        old = end == std::string_view::npos ? std::string_view() : old.substr(end + 1);
        // The name is what follows the second space: in "4096 1700000000 My%20Dir" it is
        // "My%20Dir". A line with fewer than two spaces names nothing and is kept as it stands;
        // empty lines are dropped, and a last line without a newline gets one.
        const size_t first = line.find(' ');
        const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (line.empty() ||
            (second != std::string_view::npos && line.substr(second + 1) == encoded))
            continue;
        kept.append(line);
        kept += '\n';
    }
    return kept;
}

}  // namespace

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // char may be signed; without the cast a byte such as 0xE9 could give a negative index
        // into kHex. As unsigned it splits into 14 and 9 and becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsIs(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text before either is read. A '%' without two hex digits
        // after it, as in "50%" or "%zz", is copied literally, so decoding never fails.
        const int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Local time without a zone offset; the 19 characters and the terminating NUL fit in the buffer.
std::string DeletionDate(time_t when) {
    struct tm local {};
    localtime_r(&when, &local);
    char buffer[32];
    strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

int MakeInfoFile(int info, int files, std::string_view wanted, std::string_view encodedPath,
                 std::string& name) {
    // Built once, so each candidate name gets the same date. `encodedPath` goes in as given: the
    // caller must have encoded it, because a raw newline would begin a new line of the info file.
    std::string contents = "[Trash Info]\nPath=";
    contents.append(encodedPath);
    contents += "\nDeletionDate=" + DeletionDate(time(nullptr)) + "\n";
    // "name", "name.2" to "name.4", then names with a number of their own, so that many items
    // of one name cost no search through all of them.
    uint64_t mix = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
                   static_cast<uint64_t>(time(nullptr));
    for (unsigned n = 1; n < 1000; ++n) {
        std::string suffix;
        if (n > 1 && n < 5) suffix = "." + std::to_string(n);
        if (n >= 5) {
            // Unsigned arithmetic wraps, as such a generator needs. The shift keeps the top 24
            // bits, which vary better than the low ones, so the suffix is a dot and at most 8
            // digits (16777215).
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            suffix = "." + std::to_string(mix >> 40);
        }
        name = Candidate(wanted, suffix);
        struct stat st;
        // An item may lie in files/ without an info file, so O_EXCL in info/ alone would not
        // notice it. The entry itself is looked at, so a dangling link also counts as taken.
        if (fstatat(files, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return errno;
        const std::string file = name + std::string(kInfoSuffix);
        // Creating the file is what claims the name: of two processes that both found it free, one
        // gets EEXIST here and goes on to its next candidate.
        const int fd =
            openat(info, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        const int error = Finish(fd, contents);
        // A partly written info file would keep the name taken and describe an item that was never
        // moved.
        if (error != 0) unlinkat(info, file.c_str(), 0);
        return error;
    }
    return EEXIST;
}

int UpdateDirectorySizes(int trash, int info, std::string_view name, int64_t bytes) {
    const std::string encoded = PercentEncode(name);
    std::string old;
    // Any failure other than a missing cache ends here, before a rewrite could drop the lines that
    // were not read.
    if (const int error = ReadWhole(trash, kSizes, old)) return error;
    std::string next = WithoutEntry(old, encoded);
    // Setting a line needs the info file to exist already, for its mtime. A removal does not look
    // at it, so it also works once the info file is gone.
    if (bytes >= 0) {
        struct stat st;
        const std::string file = std::string(name) + std::string(kInfoSuffix);
        if (fstatat(info, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        next += std::to_string(bytes) + ' ' + std::to_string(st.st_mtim.tv_sec) + ' ' + encoded;
        next += '\n';
    }
    // A temporary name of this process's own, made with O_EXCL, then renamed over the cache.
    for (unsigned n = 0; n < 1000; ++n) {
        // For process 4321 the first try is "directorysizes.4321.0.tmp"; the counter steps past
        // names that already exist. It lies in the same directory as the cache, so the rename
        // stays within one file system.
        const std::string temp =
            std::string(kSizes) + '.' + std::to_string(getpid()) + '.' + std::to_string(n) + ".tmp";
        const int fd =
            openat(trash, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        int error = Finish(fd, next);
        // Finish has synced the new contents before the rename, so a reader opening the cache
        // finds either the old whole or the new one, never a part.
        if (error == 0 && renameat(trash, temp.c_str(), trash, std::string(kSizes).c_str()) != 0)
            error = errno;
        if (error != 0) unlinkat(trash, temp.c_str(), 0);
        return error;
    }
    return EEXIST;
}

}  // namespace talvek::platform::posix
