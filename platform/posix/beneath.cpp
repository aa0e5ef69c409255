/*
 * Turns a directory path from a walk's records into an open descriptor, with links followed only
 * in the part that is the scan root. SplitAtRoot cuts the path purely as text, OpenRoot opens the
 * root part by its path, and OpenBeneath resolves the rest from that descriptor, in one openat2
 * call or name by name. Failures travel as an Fd carrying an errno until OpenWalkRoot hands its
 * caller a plain descriptor or -1 with errno.
 */
#include "platform/posix/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace talvek::platform::posix {

namespace {

// A link met on the way: openat2 says ELOOP, openat(O_DIRECTORY | O_NOFOLLOW) ENOTDIR. Both
// mean the same here (this is not a directory to go into), so callers see one code.
int LinkAsNotDirectory(int error) { return error == ELOOP ? ENOTDIR : error; }

// Reads errno, so nothing may run between the failed open and this call.
Fd Opened(int fd) { return fd >= 0 ? Fd(fd) : Fd::Failed(LinkAsNotDirectory(errno)); }

// The next name of `rel` from `pos` on, skipping separators; empty at the end.
std::string_view NextName(std::string_view rel, size_t& pos) {
    while (pos < rel.size() && rel[pos] == '/') ++pos;
    const size_t start = pos;
    while (pos < rel.size() && rel[pos] != '/') ++pos;
    // At the end start equals rel.size(), which substr accepts, giving the empty name that stops
    // callers. "a//b" yields "a", "b", then empty.
    return rel.substr(start, pos - start);
}

// Returns -1 with errno ENOSYS where the kernel has no openat2.
int KernelOpen(int base, std::string_view rel, int flags) {
    // Zeroed because openat2 rejects a nonzero mode when no file is created.
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    // The copy supplies the terminating NUL a string_view lacks; an empty path would fail with
    // ENOENT, so "." stands for base.
    const std::string path = rel.empty() ? std::string(".") : std::string(rel);
    return static_cast<int>(syscall(SYS_openat2, base, path.c_str(), &how, sizeof how));
}

// Name by name, each opened below the one before; the descriptors on the way are O_PATH (they
// need no read permission, just as a path lookup needs only search permission).
Fd WalkOpen(int base, std::string_view rel, int flags) {
    size_t pos = 0;
    std::string_view name = NextName(rel, pos);
    if (name.empty()) return Opened(openat(base, ".", flags | O_DIRECTORY | O_CLOEXEC));
    Fd current = Fd::Failed(0);
    int at = base;
    std::string buffer;
    for (;;) {
        // Looking one name ahead tells which open is the last: for "a/b/c", a and b get O_PATH and
        // only c gets the caller's flags.
        const std::string_view next = NextName(rel, pos);
        buffer.assign(name);
        const int stepFlags =
            (next.empty() ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Fd opened = Opened(openat(at, buffer.c_str(), stepFlags));
        if (opened.get() < 0 || next.empty()) return opened;
        // The parent is closed by this assignment, only after its child is open. base is merely
        // borrowed and stays open.
        current = std::move(opened);
        at = current.get();
        name = next;
    }
}

bool SameAsciiCaseless(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The root is opened by its path, links followed, as the walk opened it.
Fd OpenRoot(const std::string& root, int flags) {
    const int fd = open(root.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? Fd(fd) : Fd::Failed(errno);
}

}  // namespace

Fd::Fd(Fd&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

// Without the self check, assigning an Fd to itself would close the descriptor it keeps.
Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

int Fd::release() {
    if (fd_ < 0) errno = error_;
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}

bool LeavesBase(std::string_view rel) {
    if (!rel.empty() && rel.front() == '/') return true;
    // Any ".." counts, even in "a/../b", which would end inside the base; a name such as "a..b"
    // passes.
    size_t pos = 0;
    for (std::string_view name = NextName(rel, pos); !name.empty(); name = NextName(rel, pos))
        if (name == "..") return true;
    return false;
}

Fd OpenBeneath(int base, std::string_view rel, int flags, Resolve how) {
    if (HoldsNul(rel)) return Fd::Failed(EINVAL);
    if (LeavesBase(rel)) return Fd::Failed(EXDEV);
    if (how == Resolve::Kernel) {
        const int fd = KernelOpen(base, rel, flags);
        // Only ENOSYS leads to the walk; any other error is the final answer, with errno still
        // intact for Opened.
        if (fd >= 0 || errno != ENOSYS) return Opened(fd);
    }
    return WalkOpen(base, rel, flags);
}

int SplitAtRoot(const std::string& root, const std::string& dir, Split& split) {
    if (root.empty() || dir.size() < root.size() ||
        !SameAsciiCaseless(std::string_view(dir).substr(0, root.size()), root))
        return EXDEV;
    split.root = dir.substr(0, root.size());
    split.rel = std::string_view(dir).substr(root.size());
    // With root "/srv/a", "/srv/ab" leaves "b" and is refused, while "/srv/a/b" leaves "/b",
    // trimmed below to "b".
    if (root.back() != '/' && !split.rel.empty() && split.rel.front() != '/') return EXDEV;
    while (!split.rel.empty() && split.rel.front() == '/') split.rel.remove_prefix(1);
    while (!split.rel.empty() && split.rel.back() == '/') split.rel.remove_suffix(1);
    return 0;
}

Fd OpenRowDir(const std::string& root, const std::string& dir, int flags, Resolve how,
              dev_t* rootDevice) {
    Split split;
    if (const int error = SplitAtRoot(root, dir, split)) return Fd::Failed(error);
    if (split.rel.empty() && !rootDevice) return OpenRoot(split.root, flags);
    Fd base = OpenRoot(split.root, O_PATH);
    if (base.get() < 0) return Fd::Failed(base.error());
    if (rootDevice) {
        struct stat st;
        if (fstat(base.get(), &st) != 0) return Fd::Failed(errno);
        *rootDevice = st.st_dev;
        // An O_PATH descriptor cannot be read from, so the root is opened again with the caller's
        // flags.
        if (split.rel.empty()) return OpenRoot(split.root, flags);
    }
    return OpenBeneath(base.get(), split.rel, flags, how);
}

int OpenWalkRoot(const std::string& path, const std::string& scanRoot, dev_t* scanDevice) {
    constexpr int kRead = O_RDONLY | O_NOCTTY;
    if (!scanRoot.empty() && scanRoot != path)
        return OpenRowDir(scanRoot, path, kRead, Resolve::Kernel, scanDevice).release();
    const int fd = open(path.c_str(), kRead | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !scanDevice) return fd;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    *scanDevice = st.st_dev;
    return fd;
}

}  // namespace talvek::platform::posix
