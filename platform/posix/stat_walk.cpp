#include "platform/stat_walk.h"

#include "platform/posix/dir_read.h"
#include "platform/posix/fd_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>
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

// Levels kept open besides the root: a quarter of the descriptor limit, at most 16, at least 2
// (the walk runs beside a scan that takes its own share).
size_t KeptLevels() {
    struct rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 16;
    return std::clamp<size_t>(r.rlim_cur / 4, 2, 16);
}

// One directory being walked: its descriptor and what the listing gave, subdirectories to go.
struct Level {
    int fd = -1;  // -1: closed to stay within the kept levels; reopened by name when needed
    posix::FileId id{};
    size_t nameAt = 0;    // its name in the parent level's `names`
    size_t relStart = 0;  // the length of the relative path before its name
    std::string names;    // every subdirectory's name, each ended by a NUL
    std::vector<std::pair<size_t, struct stat>> dirs;
    size_t next = 0;
};

// What one listing gave before the visitor hears of it: the error is only known at its end,
// and the visitor sees EnterDir first.
struct Listing {
    std::string names;
    struct Item {
        size_t offset;
        size_t length;
        bool excluded;
        StatEntry entry;
    };
    std::vector<Item> items;
};

// Reads the open directory `fd` to its end, then looks at every entry that is not excluded:
// files go into `out`, subdirectories into `level`. `rel` is the directory's path below the
// root. Returns the first failure.
int List(int fd, Level& level, std::vector<char>& buffer, std::string& names, Listing& out,
         const StatWalkOptions& options, std::string_view rel) {
    int error = 0;
    names.clear();
    out.names.clear();
    out.items.clear();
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
        at += length + 1;
        const std::string_view shown(name, length);
        if (options.excluded && options.excluded(rel, shown)) {
            out.items.push_back({out.names.size(), length, true, {}});
            out.names.append(shown);
            continue;
        }
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && error == 0) error = errno;
        } else if (S_ISDIR(st.st_mode)) {
            level.dirs.emplace_back(level.names.size(), st);
            level.names.append(name, length + 1);
        } else {
            out.items.push_back({out.names.size(), length, false, FromStat({}, st)});
            out.names.append(shown);
        }
    }
    return error;
}

// The walk's state: the levels from the root down, of which the root and those from
// `firstOpen_` on are open.
class Walker {
  public:
    Walker(StatVisitor& visitor, const StatWalkOptions& options)
        : visitor_(visitor), options_(options), kept_(KeptLevels()), buffer_(64 * 1024) {}
    ~Walker() {
        for (const Level& l : levels_)
            if (l.fd >= 0) close(l.fd);
    }

    int Run(const std::string& rootName, const std::atomic<bool>* stop) {
        struct stat st;
        if (stat(rootName.c_str(), &st) != 0) return errno;
        Enter(AT_FDCWD, rootName.c_str(), rootName, st);
        while (!levels_.empty()) {
            if (stop && stop->load(std::memory_order_relaxed)) return ECANCELED;
            Level& l = levels_.back();
            if (l.next == l.dirs.size()) {
                Leave();
                continue;
            }
            const auto& [offset, s] = l.dirs[l.next++];
            const char* name = l.names.c_str() + offset;
            const struct stat copy = s;
            if (const int error = ReopenBack(); error != 0) {
                NotEnteredDir(FromStat(name, copy), error, NotEntered::kNo);
                continue;
            }
            Enter(levels_.back().fd, name, name, copy);
        }
        return 0;
    }

  private:
    void Enter(int parentFd, const char* name, std::string_view shown, const struct stat& s) {
        const StatEntry e = FromStat(shown, s);
        const posix::FileId id{s.st_dev, s.st_ino};
        const bool root = levels_.empty();
        const dev_t parentDev = root ? 0 : levels_.back().id.dev;
        if (onPath_.contains(id)) return NotEnteredDir(e, ELOOP, NotEntered::kNo);
        if (!root && options_.oneFileSystem && s.st_dev != levels_.front().id.dev)
            return NotEnteredDir(e, 0, NotEntered::kOtherFileSystem);
        if (s.st_dev != parentDev && posix::IsSkippedMount(mounts_, s.st_dev))
            return NotEnteredDir(e, 0, NotEntered::kKernelFileSystem);
        int fd = posix::OpenDirAt(parentFd, name, root);
        // For want of a descriptor (the scan beside took some): with fewer levels open, once more.
        if (fd < 0 && posix::NoDescriptor(errno) && CloseKept())
            fd = posix::OpenDirAt(parentFd, name, root);
        if (fd < 0) return NotEnteredDir(e, errno, NotEntered::kNo);
        Level level;
        level.fd = fd;
        level.id = id;
        level.relStart = rel_.size();
        if (!root) {
            level.nameAt = levels_.back().dirs[levels_.back().next - 1].first;
            rel_.append(shown);
            rel_ += '/';
        }
        const int error = List(fd, level, buffer_, listed_, listing_, options_, rel_);
        visitor_.EnterDir(e, error, NotEntered::kNo);
        for (Listing::Item& item : listing_.items) {
            const std::string_view itemName(listing_.names.data() + item.offset, item.length);
            if (item.excluded) {
                visitor_.Excluded(itemName);
            } else {
                item.entry.name = itemName;
                visitor_.File(item.entry);
            }
        }
        onPath_.insert(id);
        levels_.push_back(std::move(level));
        // Close the shallowest open level beyond the root once more than `kept_` are open.
        if (levels_.size() - firstOpen_ > kept_) {
            close(levels_[firstOpen_].fd);
            levels_[firstOpen_++].fd = -1;
        }
    }

    void NotEnteredDir(const StatEntry& e, int error, NotEntered why) {
        visitor_.EnterDir(e, error, why);
        visitor_.LeaveDir();
    }

    void Leave() {
        Level& l = levels_.back();
        // Going up, a closed parent is reopened through "..", checked to be the same
        // directory, so that the way up costs one open a level; failing that, it is reopened
        // from the root when its next subdirectory is due.
        const size_t parent = levels_.size() - 2;
        if (levels_.size() >= 2 && levels_[parent].fd < 0 && l.fd >= 0) {
            int error = 0;
            levels_[parent].fd = posix::OpenSame(l.fd, "..", levels_[parent].id, error);
            if (levels_[parent].fd >= 0) firstOpen_ = parent;
        }
        if (l.fd >= 0) close(l.fd);
        onPath_.erase(l.id);
        rel_.resize(l.relStart);
        levels_.pop_back();
        firstOpen_ = std::min(firstOpen_, std::max<size_t>(levels_.size(), 1));
        visitor_.LeaveDir();
    }

    // Makes the deepest level open again: down from the nearest open level by the names and
    // identities the listings gave. Returns 0 or the failure.
    int ReopenBack() {
        const size_t back = levels_.size() - 1;
        if (levels_[back].fd >= 0) return 0;
        size_t from = back;
        while (levels_[from].fd < 0) --from;  // the root is always open
        int last = -1;
        const int error = posix::OpenDown(
            levels_[from].fd, false, back - from,
            [&](size_t i) {
                const Level& child = levels_[from + 1 + i];
                return std::pair(levels_[from + i].names.c_str() + child.nameAt, child.id);
            },
            [](size_t, int) { return false; }, last);
        if (error != 0) return error;
        levels_[back].fd = last;
        firstOpen_ = back;
        return 0;
    }

    // Closes every level but the root and the deepest. False when none was open.
    bool CloseKept() {
        if (levels_.empty()) return false;
        bool closed = false;
        for (size_t i = firstOpen_; i + 1 < levels_.size(); ++i) {
            close(levels_[i].fd);
            levels_[i].fd = -1;
            closed = true;
        }
        firstOpen_ = std::max<size_t>(levels_.size() - 1, 1);
        return closed;
    }

    StatVisitor& visitor_;
    const StatWalkOptions& options_;
    const size_t kept_;
    posix::MountTable mounts_;
    std::vector<Level> levels_;
    size_t firstOpen_ = 1;
    std::unordered_set<posix::FileId, posix::FileIdHash> onPath_;
    std::string rel_;
    std::vector<char> buffer_;
    std::string listed_;
    Listing listing_;
};

}  // namespace

int StatWalk(const std::string& root, StatVisitor& visitor, const StatWalkOptions& options,
             const std::atomic<bool>* stop) {
    std::string rootName = root;
    while (rootName.size() > 1 && rootName.back() == '/') rootName.pop_back();
    return Walker(visitor, options).Run(rootName, stop);
}

}  // namespace talvek::platform
