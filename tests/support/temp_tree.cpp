/*
 * Builds test trees of directories, sparse files, links and fifos, and deletes them with a loop
 * over descriptors instead of recursion. Bodies that change their identity or mounts run in a
 * forked child, so the test process keeps its own. The child's text comes back through one shared
 * page: RunInChild maps and clears it before the fork, Skip writes it in the child, and SkipReason
 * reads it in the parent afterwards. Failures while building a tree throw, while RemoveTree
 * returns its first failure as text.
 */
#include "tests/support/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace talvek::test {

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void MakeParent(const std::string& path) { fs::create_directories(fs::path(path).parent_path()); }

std::string Failure(const char* call, const std::string& name) {
    return std::string(call) + " " + name + ": " + std::strerror(errno);
}

// The names in the open directory `fd`, each with whether it is a directory. Lists through a
// second descriptor, from the start.
bool ListNames(int fd, std::vector<std::pair<std::string, bool>>& out) {
    out.clear();
    // closedir also closes the descriptor it was given, so the stream gets a duplicate and the
    // caller can go on using `fd` for unlinkat and openat.
    const int copy = dup(fd);
    if (copy < 0) return false;
    DIR* d = fdopendir(copy);
    if (!d) {
        close(copy);
        return false;
    }
    // A duplicate shares its read position with `fd`; without this, a directory already read
    // through `fd` would seem empty.
    rewinddir(d);
    // readdir returns null both at the end and on an error, and only errno tells the two apart.
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        bool isDir = e->d_type == DT_DIR;
        struct stat st;
        // Some file systems report no type. A link to a directory must count as a plain name here,
        // so that it is unlinked and not entered.
        if (e->d_type == DT_UNKNOWN && fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0)
            isDir = S_ISDIR(st.st_mode);
        out.emplace_back(n, isDir);
    }
    const bool ok = errno == 0;
    closedir(d);
    return ok;
}

// Shared with the children of RunInChild: why the last one skipped.
constexpr size_t kReasonBytes = 1024;
// Null until RunInChild has mapped it; later children reuse the same page.
char* gReason = nullptr;

}  // namespace

TempTree::TempTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvek-test-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    // mkdtemp creates the directory with mode 0700, which would shut out a child that has dropped
    // its privileges.
    Check(chmod(pattern.c_str(), 0755) == 0, "chmod");
    root_ = pattern + "/";
}

TempTree::~TempTree() {
    // A destructor must not throw, so a failure is reported to the running test instead.
    const std::string failure = RemoveTree(root_);
    if (!failure.empty()) ADD_FAILURE() << "the test tree " << root_ << " stays: " << failure;
}

void TempTree::Dir(const std::string& rel) const { fs::create_directories(root_ + rel); }

void TempTree::File(const std::string& rel, int64_t size) const {
    const std::string p = root_ + rel;
    MakeParent(p);
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "open " + p);
    Check(ftruncate(fd, size) == 0, "ftruncate " + p);
    close(fd);
}

void TempTree::Link(const std::string& rel, const std::string& target) const {
    const std::string p = root_ + rel;
    MakeParent(p);
    Check(symlink(target.c_str(), p.c_str()) == 0, "symlink " + p);
}

void TempTree::Fifo(const std::string& rel) const {
    const std::string p = root_ + rel;
    MakeParent(p);
    Check(mkfifo(p.c_str(), 0644) == 0, "mkfifo " + p);
}

void TempTree::Mode(const std::string& rel, unsigned mode) const {
    Check(chmod((root_ + rel).c_str(), mode) == 0, "chmod " + rel);
}

std::string RemoveTree(const std::string& root) {
    // With a slash at the end, O_NOFOLLOW would not stop a link from being followed. A root of "/"
    // alone is kept.
    std::string top = root;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    // The result is not checked: if the directory stays closed, the open below reports it.
    chmod(top.c_str(), 0755);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? "" : Failure("open", top);
    // Empty means that `fd` is the root itself; otherwise the last name is the one to remove after
    // going up.
    std::vector<std::string> below;  // the names from the root down to `fd`
    std::vector<std::pair<std::string, bool>> names;
    std::string failure;
    auto fail = [&](const char* call, const std::string& name) {
        if (failure.empty()) failure = Failure(call, name);
    };
    // Each pass empties the current directory as far as it can and enters the first subdirectory
    // that is not empty. For root/a/b/f the passes enter a, enter b, unlink f and go up to remove
    // b, go up to remove a, then find the root empty and stop.
    for (;;) {
        if (!ListNames(fd, names)) {
            fail("list", below.empty() ? top : below.back());
            break;
        }
        bool descended = false;
        for (const auto& [name, isDir] : names) {
            if (!isDir) {
                if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) fail("unlink", name);
                continue;
            }
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
            // Not empty (or closed by the test): opened up and emptied first.
            fchmodat(fd, name.c_str(), 0755, 0);
            const int child =
                openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                fail("open", name);
                continue;
            }
            close(fd);
            fd = child;
            // The rest of `names` belongs to the directory just left; its remaining entries turn
            // up in a new listing on the way back.
            below.push_back(name);
            descended = true;
            break;
        }
        if (descended) continue;
        // After a failure there is no point in going up, since a directory that still holds
        // something cannot be removed.
        if (!failure.empty() || below.empty()) break;
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) {
            fail("open", below.back() + "/..");
            break;
        }
        close(fd);
        fd = parent;
        if (unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0) {
            fail("rmdir", below.back());
            break;
        }
        below.pop_back();
    }
    close(fd);
    if (failure.empty() && rmdir(top.c_str()) != 0) fail("rmdir", top);
    return failure;
}

int Skip(const std::string& why) {
    // Longer reasons are cut to 1023 bytes and the closing zero. With no page the text is lost,
    // but the status still says skipped.
    if (gReason) std::snprintf(gReason, kReasonBytes, "%s", why.c_str());
    return kSkipped;
}

std::string SkipReason() { return gReason ? std::string(gReason) : std::string(); }

std::string FirstListed(int at) {
    std::string first;
    // Opening "." gives a read position of its own, so the caller's position in `at` does not
    // move, as it would with dup.
    const int listing = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* d = listing >= 0 ? fdopendir(listing) : nullptr) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                first = e->d_name;
                break;
            }
        closedir(d);
    } else if (listing >= 0) {
        close(listing);
    }
    return first;
}

int RunInChild(const std::function<int()>& body) {
    if (!gReason) {
        // Mapped shared and before the fork: in ordinary memory the child would write to its own
        // copy and the parent would see nothing.
        void* page =
            mmap(nullptr, kReasonBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) gReason = static_cast<char*>(page);
    }
    // Clears what an earlier child noted, so that a reason always belongs to the latest run.
    if (gReason) gReason[0] = 0;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        // Leaves without returning into the test, so the child's copy of a TempTree does not
        // delete the parent's tree and buffered output is not written twice. A body that throws
        // ends with status 1.
        _exit(status);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool DropPrivileges() {
    if (geteuid() != 0) return true;  // already unprivileged
    // The order matters: once the user ID is given up, the process may no longer change its
    // groups. Setting the real, effective and saved IDs together leaves none to switch back to.
    if (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
        setresuid(65534, 65534, 65534) == 0 && geteuid() == 65534)
        return true;
    Skip(Failure("taking the identity of", "nobody (65534)"));
    return false;
}

bool PrivateMounts() {
    // Needs privileges, so a child that wants both calls this before DropPrivileges.
    if (unshare(CLONE_NEWNS) != 0) {
        Skip(Failure("unshare(CLONE_NEWNS)", "for a mount namespace"));
        return false;
    }
    // The new namespace starts with copies of the mounts, and shared ones would still pass changes
    // back to the system's. Making them private, recursively, stops that.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // EINVAL: / is no mount point, as in a chroot.
        Skip(Failure("making the mounts below", "/ private") +
             (errno == EINVAL ? " (/ is not a mount point, as in a chroot)" : ""));
        return false;
    }
    return true;
}

}  // namespace talvek::test
