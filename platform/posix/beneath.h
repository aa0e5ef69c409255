// Opening a directory below an open one without following a symbolic link anywhere on the way.
//
// A path checked once and used later can change in between: any directory on it may be renamed
// away and a link put in its place, and opening the path then lands wherever the link points.
// Resolving every name relative to the descriptor of the one before it, and refusing links,
// keeps the result inside the tree below the starting descriptor whatever is renamed meanwhile.
#pragma once

#include <sys/types.h>
#include <string>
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
    // The descriptor, now the caller's to close (-1 for a failed open, errno set to its error).
    int release();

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

// A directory of a walk's records, `dir`, as the part of it that is the scan root `root` (in
// `dir`'s own bytes) and the part below. It must begin with `root` (ASCII letters matched without
// regard to case) at a name boundary: else SplitAtRoot returns EXDEV. `rel` has no separator at
// either end and points into `dir`.
struct Split {
    std::string root;
    std::string_view rel;
};
int SplitAtRoot(const std::string& root, const std::string& dir, Split& split);

// Opens the records' directory `dir` of a scan of `root`: the root by its path, links followed
// as the walk followed them, everything after it below the root's descriptor through `how`
// (OpenBeneath), so that a directory on the way replaced by a link since the walk is refused
// (ENOTDIR) instead of followed out of the tree. Clear and Delete act on what it opens, and a
// walk of one directory of an earlier scan starts from it. `rootDevice`, when given, gets the
// device of the root.
Fd OpenRowDir(const std::string& root, const std::string& dir, int flags, Resolve how,
              dev_t* rootDevice = nullptr);

// The root of a walk, open for reading: `path` by its path (links followed) when `scanRoot` is
// empty or `path` itself, else OpenRowDir(scanRoot, path) with the kernel's resolution. Returns
// the descriptor, or -1 with errno. `scanDevice`, when given, gets the device of the scan root
// (`path`'s own when it is the scan root).
int OpenWalkRoot(const std::string& path, const std::string& scanRoot, dev_t* scanDevice);

}  // namespace talvek::platform::posix
