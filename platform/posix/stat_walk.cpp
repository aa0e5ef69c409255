#include "platform/stat_walk.h"

#include "platform/posix/dir_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace talvek::platform {

namespace {

StatEntry FromStat(std::string_view name, const struct stat& st) {
    StatEntry e;
    e.name = name;
    e.isDir = S_ISDIR(st.st_mode);
    e.regular = S_ISREG(st.st_mode);
    e.size = st.st_size;
    e.diskSize = static_cast<int64_t>(st.st_blocks) * 512;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.links = st.st_nlink;
    return e;
}

// One directory being walked: its descriptor and what the listing gave, subdirectories to go.
struct Level {
    int fd = -1;
    posix::FileId id{};
    std::string names;  // every name, each ended by a NUL
    std::vector<std::pair<size_t, struct stat>> dirs;
    size_t next = 0;
};

// Reads the open directory `fd` to its end, then looks at every entry: files go to the visitor,
// subdirectories into `level`. Returns the first failure.
int List(int fd, Level& level, std::vector<char>& buffer, std::string& names,
         StatVisitor& visitor) {
    int error = 0;
    names.clear();
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            names.append(name, std::strlen(name) + 1);
        }
    }
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const size_t length = std::strlen(name);
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && error == 0) error = errno;
        } else if (S_ISDIR(st.st_mode)) {
            level.dirs.emplace_back(level.names.size(), st);
            level.names.append(name, length + 1);
        } else {
            visitor.File(FromStat(std::string_view(name, length), st));
        }
        at += length + 1;
    }
    return error;
}

}  // namespace

int StatWalk(const std::string& root, StatVisitor& visitor, const std::atomic<bool>* stop) {
    std::string rootName = root;
    while (rootName.size() > 1 && rootName.back() == '/') rootName.pop_back();
    struct stat st;
    if (stat(rootName.c_str(), &st) != 0) return errno;
    posix::MountTable mounts;
    std::vector<Level> levels;
    std::vector<char> buffer(64 * 1024);
    std::string listed;
    auto enter = [&](int parentFd, const char* name, std::string_view shown, const struct stat& s) {
        StatEntry e = FromStat(shown, s);
        const posix::FileId id{s.st_dev, s.st_ino};
        bool cycle = false;
        for (const Level& l : levels) cycle = cycle || l.id == id;
        const dev_t parentDev = levels.empty() ? 0 : levels.back().id.dev;
        if (cycle) {
            visitor.EnterDir(e, ELOOP, false);
            visitor.LeaveDir();
            return;
        }
        if (s.st_dev != parentDev && posix::IsSkippedMount(mounts, s.st_dev)) {
            visitor.EnterDir(e, 0, true);
            visitor.LeaveDir();
            return;
        }
        const int fd = posix::OpenDirAt(parentFd, name, levels.empty());
        if (fd < 0) {
            visitor.EnterDir(e, errno, false);
            visitor.LeaveDir();
            return;
        }
        Level level;
        level.fd = fd;
        level.id = id;
        // The directory's own entry first, then its files; the error is only known after the
        // listing, so files wait in a small buffer of the visitor's making: the visitor sees
        // EnterDir with the listing's error, then the files.
        struct Collect final : StatVisitor {
            std::string names;
            std::vector<std::pair<size_t, StatEntry>> files;
            void EnterDir(const StatEntry&, int, bool) override {}
            void File(const StatEntry& f) override {
                files.emplace_back(names.size(), f);
                names.append(f.name);
            }
            void LeaveDir() override {}
        } collect;
        const int error = List(fd, level, buffer, listed, collect);
        visitor.EnterDir(e, error, false);
        for (auto& [offset, f] : collect.files) {
            f.name = std::string_view(collect.names).substr(offset, f.name.size());
            visitor.File(f);
        }
        levels.push_back(std::move(level));
    };
    enter(AT_FDCWD, rootName.c_str(), rootName, st);
    while (!levels.empty()) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            for (const Level& l : levels) close(l.fd);
            return ECANCELED;
        }
        Level& l = levels.back();
        if (l.next == l.dirs.size()) {
            close(l.fd);
            levels.pop_back();
            visitor.LeaveDir();
            continue;
        }
        const auto& [offset, s] = l.dirs[l.next++];
        const char* name = l.names.c_str() + offset;
        const int parentFd = l.fd;
        const struct stat copy = s;
        enter(parentFd, name, name, copy);
    }
    return 0;
}

}  // namespace talvek::platform
