#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace talvek::test {

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void MakeParent(const std::string& path) { fs::create_directories(fs::path(path).parent_path()); }

}  // namespace

TempTree::TempTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvek-test-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    Check(chmod(pattern.c_str(), 0755) == 0, "chmod");
    root_ = pattern + "/";
}

TempTree::~TempTree() {
    // Closed directories are opened up again, level by level, so that a non-root user can
    // remove them too.
    std::error_code ec;
    for (int pass = 0; pass < 4 && fs::exists(root_, ec); ++pass) {
        for (auto it = fs::recursive_directory_iterator(
                 root_, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
        }
        fs::remove_all(root_, ec);
    }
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

int RunInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool DropPrivileges() {
    if (geteuid() != 0) return true;  // already unprivileged
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0 && geteuid() == 65534;
}

bool PrivateMounts() {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace talvek::test
