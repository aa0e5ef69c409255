/*
 * Builds throwaway directory trees and runs function bodies in forked children. The constructor
 * makes a unique root, the other methods append their relative path to it and throw when a system
 * call fails, and the destructor removes everything without throwing on file errors. The child
 * helpers use no tree, but the root's mode is widened so that a child without privileges can walk
 * it.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace talvek::test {

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::to_string(errno));
}

}  // namespace

TempTree::TempTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvek-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so templ is the real path from here
    // on.
    Check(mkdtemp(templ.data()) != nullptr, "mkdtemp");
    // mkdtemp creates the directory with mode 0700, which would shut out any other user.
    Check(chmod(templ.c_str(), 0755) == 0, "chmod");  // readable by an unprivileged walker
    root_ = templ + "/";
}

TempTree::~TempTree() {
    // Give back the rights a test took away, so that the tree can be removed.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The mode is restored before the iterator steps into the directory. Links are left out
        // because chmod follows them and would change a target outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    }
    fs::remove_all(root_, ec);
}

void TempTree::Dir(const std::string& rel) const { fs::create_directories(root_ + rel); }

void TempTree::File(const std::string& rel, int64_t size) const {
    const std::string p = root_ + rel;
    fs::create_directories(fs::path(p).parent_path());
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "open " + p);
    // Sets the length without writing data, so a file of several GiB takes almost no disk space.
    Check(ftruncate(fd, size) == 0, "ftruncate " + p);
    close(fd);
}

void TempTree::Link(const std::string& rel, const std::string& target) const {
    const std::string p = root_ + rel;
    fs::create_directories(fs::path(p).parent_path());
    Check(symlink(target.c_str(), p.c_str()) == 0, "symlink " + p);
}

void TempTree::Fifo(const std::string& rel) const {
    const std::string p = root_ + rel;
    fs::create_directories(fs::path(p).parent_path());
    Check(mkfifo(p.c_str(), 0644) == 0, "mkfifo " + p);
}

void TempTree::Mode(const std::string& rel, unsigned mode) const {
    Check(chmod((root_ + rel).c_str(), mode) == 0, "chmod " + rel);
}

int RunInChild(int (*body)(void*), void* arg) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stdio flushing inherited from the parent, which would
    // otherwise run twice.
    if (pid == 0) _exit(body(arg));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The pipe carries one byte saying whether the identity was taken, which the exit status alone
// could not tell apart from a result of body.
int RunUnprivileged(int (*body)(void*), void* arg) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(ready[0]);
        // A caller that is not root counts as dropped already. For root the user goes last, since
        // without it the groups can no longer be changed.
        const bool dropped =
            geteuid() != 0 || (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                               setresuid(65534, 65534, 65534) == 0);
        const char flag = dropped ? 1 : 0;
        (void)!write(ready[1], &flag, 1);
        close(ready[1]);
        _exit(dropped ? body(arg) : 0);
    }
    // With the parent's write end closed, a child that dies before writing ends the read below
    // instead of blocking it.
    close(ready[1]);
    char flag = 0;
    const bool dropped = read(ready[0], &flag, 1) == 1 && flag == 1;
    close(ready[0]);
    int status = 0;
    // Waits even when the identity was not taken, so that no zombie is left.
    waitpid(pid, &status, 0);
    if (!dropped) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace talvek::test
