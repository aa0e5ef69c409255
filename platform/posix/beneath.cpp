#include "platform/posix/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace talvek::platform::posix {

namespace {

// A link met on the way: openat2 says ELOOP, openat(O_DIRECTORY | O_NOFOLLOW) ENOTDIR. Both
// mean the same here (this is not a directory to go into), so callers see one code.
int LinkAsNotDirectory(int error) { return error == ELOOP ? ENOTDIR : error; }

Fd Opened(int fd) { return fd >= 0 ? Fd(fd) : Fd::Failed(LinkAsNotDirectory(errno)); }

// The next name of `rel` from `pos` on, skipping separators; empty at the end.
std::string_view NextName(std::string_view rel, size_t& pos) {
    while (pos < rel.size() && rel[pos] == '/') ++pos;
    const size_t start = pos;
    while (pos < rel.size() && rel[pos] != '/') ++pos;
    return rel.substr(start, pos - start);
}

// Returns -1 with errno ENOSYS where the kernel has no openat2.
int KernelOpen(int base, std::string_view rel, int flags) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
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
        const std::string_view next = NextName(rel, pos);
        buffer.assign(name);
        const int stepFlags =
            (next.empty() ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Fd opened = Opened(openat(at, buffer.c_str(), stepFlags));
        if (opened.get() < 0 || next.empty()) return opened;
        current = std::move(opened);
        at = current.get();
        name = next;
    }
}

}  // namespace

Fd::Fd(Fd&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}

bool LeavesBase(std::string_view rel) {
    if (!rel.empty() && rel.front() == '/') return true;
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
        if (fd >= 0 || errno != ENOSYS) return Opened(fd);
    }
    return WalkOpen(base, rel, flags);
}

}  // namespace talvek::platform::posix
