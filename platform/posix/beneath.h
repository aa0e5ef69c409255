// Opening a directory below an open one without following a symbolic link anywhere on the way.
//
// A path checked once and used later can change in between: any directory on it may be renamed
// away and a link put in its place, and opening the path then lands wherever the link points.
// Resolving every name relative to the descriptor of the one before it, and refusing links,
// keeps the result inside the tree below the starting descriptor whatever is renamed meanwhile.
#pragma once

#include <string_view>

namespace talvek::platform::posix {

// How the names are resolved: by the kernel in one call (openat2 with RESOLVE_NO_SYMLINKS and
// RESOLVE_BENEATH), falling back to the walk where the kernel lacks openat2 (ENOSYS); or name by
// name with openat(O_NOFOLLOW) only. The two give the same results; the walk is here for older
// kernels and for the tests, which run both.
enum class Resolve { Kernel, Walk };

// An open descriptor (closed at the end), or the errno of the open that failed.
class Fd {
  public:
    static Fd Failed(int error) { return Fd(-1, error); }
    explicit Fd(int fd) : Fd(fd, 0) {}
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    int error() const { return error_; }

  private:
    Fd(int fd, int error) : fd_(fd), error_(error) {}
    int fd_;
    int error_;
};

// No file system name holds a NUL byte, and a system call would see the path cut short there
// ("a\0b" as "a"): every action refuses such a path (EINVAL) before it does anything.
inline bool HoldsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// True when `rel` would leave the directory it is resolved in: a ".." name, or a leading '/'.
bool LeavesBase(std::string_view rel);

// Opens the directory `rel` (names separated by '/', empty names skipped; an empty `rel` is
// `base` itself) below the open directory `base`, with `flags` plus O_DIRECTORY and O_CLOEXEC
// (O_PATH for one that is only resolved further). A link anywhere on the way, the last name
// included, or a name that is no directory fails with ENOTDIR; a path that leaves `base`
// (LeavesBase) with EXDEV, one holding a NUL byte with EINVAL, before anything is opened.
Fd OpenBeneath(int base, std::string_view rel, int flags, Resolve how);

}  // namespace talvek::platform::posix
