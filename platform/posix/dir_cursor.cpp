// DirCursor on POSIX: openat relative to the parent, getdents64 until the end, fstatat without
// following links, then the enumeration is over and the caller may descend.
//
// Descriptors: each level keeps its directory open so that its subdirectories can be opened
// relative to it, but at most kMaxOpen levels (besides the root) stay open. When a deeper level
// needs one more, the shallowest open level is closed; when the walk comes back to a closed
// level it is reopened from the root, name by name, and checked to be the same directory.

#include "platform/platform.h"
#include "platform/posix/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace talvek::platform {

namespace {

constexpr size_t kMaxOpen = 64;
constexpr size_t kReadBuffer = 64 * 1024;

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    size_t operator()(const FileId& id) const noexcept {
        return std::hash<uint64_t>()(static_cast<uint64_t>(id.ino) * 1000003u ^
                                     static_cast<uint64_t>(id.dev));
    }
};

struct Level {
    int fd = -1;
    FileId id{};
    bool onPath = false;  // id is in the set of directories on the current path
    size_t indexInParent = 0;
    std::vector<char> names;  // entry names, each followed by NUL
    std::vector<DirCursor::Entry> entries;
    std::vector<FileId> ids;  // per entry; meaningful for directories
};

int OpenDirAt(int parentFd, const char* name, bool followLinks) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    if (!followLinks) flags |= O_NOFOLLOW;
    return openat(parentFd, name, flags);
}

}  // namespace

struct Pending {
    size_t nameOffset;
    size_t nameLength;
    unsigned char type;
};

struct DirCursor::Impl {
    std::vector<Pending> pending;  // names listed, not yet looked at; reused by every level
    std::vector<Level> levels;     // [0, depth) in use; deeper ones kept for their buffers
    size_t depth = 0;
    size_t openCount = 0;   // open levels besides the root
    size_t lowestOpen = 1;  // levels [1, lowestOpen) are closed
    std::string rootPath;
    std::unordered_set<FileId, FileIdHash> onPath;
    posix::MountTable mounts;
    std::vector<char> buffer = std::vector<char>(kReadBuffer);

    Level& Push() {
        if (levels.size() == depth) levels.emplace_back();
        Level& l = levels[depth++];
        l.fd = -1;
        l.onPath = false;
        l.names.clear();
        l.entries.clear();
        l.ids.clear();
        return l;
    }

    void CloseLevel(Level& l) {
        if (l.fd < 0) return;
        close(l.fd);
        l.fd = -1;
    }

    // Bounds the open descriptors after level `d` opened one.
    void Opened(size_t d) {
        if (d == 0) return;
        ++openCount;
        while (openCount > kMaxOpen && lowestOpen < d) {
            Level& victim = levels[lowestOpen++];
            if (victim.fd >= 0) {
                CloseLevel(victim);
                --openCount;
            }
        }
    }

    // Makes sure level d (the current one) has its descriptor; returns 0 or an errno value.
    int EnsureOpen(size_t d) {
        if (levels[d].fd >= 0) return 0;
        if (d == 0) {
            levels[0].fd = OpenDirAt(AT_FDCWD, rootPath.c_str(), true);
            return levels[0].fd < 0 ? errno : 0;
        }
        // Closed levels form the prefix [1, lowestOpen): reopen from the root down to d.
        if (int e = EnsureOpen(0)) return e;
        const size_t first = d >= kMaxOpen ? d - kMaxOpen + 1 : 1;
        int parentFd = levels[0].fd;
        int scratch = -1;
        for (size_t j = 1; j <= d; ++j) {
            Level& parent = levels[j - 1];
            Level& l = levels[j];
            const char* name = parent.entries[l.indexInParent].name.data();
            const int fd = OpenDirAt(parentFd, name, false);
            if (scratch >= 0) close(scratch);
            scratch = -1;
            if (fd < 0) return errno;
            struct stat st;
            if (fstat(fd, &st) != 0 || FileId{st.st_dev, st.st_ino} != l.id) {
                close(fd);
                return ENOENT;  // the directory listed here is no longer at this name
            }
            if (j >= first) {
                if (l.fd >= 0) close(l.fd);
                l.fd = fd;
            } else {
                scratch = fd;
            }
            parentFd = fd;
        }
        if (scratch >= 0) close(scratch);
        openCount = d - first + 1;
        lowestOpen = first;
        return 0;
    }

    // Reads every entry of l.fd. Returns the first failure, or 0.
    int ReadAll(Level& l) {
        int firstError = 0;
        pending.clear();
        for (;;) {
            const long n = syscall(SYS_getdents64, l.fd, buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) {
                firstError = errno;
                break;
            }
            for (long pos = 0; pos < n;) {
                auto* d = reinterpret_cast<struct dirent64*>(buffer.data() + pos);
                pos += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                const size_t len = std::strlen(name);
                pending.push_back({l.names.size(), len, d->d_type});
                l.names.insert(l.names.end(), name, name + len + 1);
            }
        }
        l.entries.reserve(pending.size());
        l.ids.reserve(pending.size());
        for (const Pending& p : pending) {
            const char* name = l.names.data() + p.nameOffset;
            struct stat st;
            bool isDir = p.type == DT_DIR;
            int64_t size = 0;
            FileId id{};
            if (fstatat(l.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                isDir = S_ISDIR(st.st_mode);
                size = isDir ? 0 : static_cast<int64_t>(st.st_size);
                id = {st.st_dev, st.st_ino};
            } else if (errno == ENOENT) {
                continue;  // gone between listing and looking: as if never listed
            } else if (firstError == 0) {
                firstError = errno;
            }
            l.entries.push_back({std::string_view(name, p.nameLength), isDir, size});
            l.ids.push_back(id);
        }
        return firstError;
    }

    // Finishes entering level l whose descriptor is open.
    Result Finish(Level& l, size_t d, const FileId& parentDevice, bool checkMount) {
        if (checkMount && l.id.dev != parentDevice.dev) {
            const posix::MountInfo* m = mounts.Find(l.id.dev);
            if (m && posix::IsVirtualFileSystem(m->fsType)) {
                CloseLevel(l);
                return {Status::Skipped, 0};
            }
        }
        Opened(d);
        l.onPath = onPath.insert(l.id).second;
        return {Status::Read, ReadAll(l)};
    }
};

DirCursor::DirCursor() : impl_(std::make_unique<Impl>()) {}

DirCursor::~DirCursor() {
    while (impl_->depth > 0) Leave();
}

DirCursor::Result DirCursor::EnterRoot(const std::string& path) {
    Impl& m = *impl_;
    m.rootPath = path;
    Level& l = m.Push();
    l.fd = OpenDirAt(AT_FDCWD, path.c_str(), true);
    if (l.fd < 0) return {Status::Failed, errno};
    struct stat st;
    if (fstat(l.fd, &st) != 0) return {Status::Failed, errno};
    l.id = {st.st_dev, st.st_ino};
    const posix::MountInfo* info = m.mounts.Find(st.st_dev);
    if (info && posix::IsVirtualFileSystem(info->fsType)) {
        m.CloseLevel(l);
        return {Status::Skipped, 0};
    }
    return m.Finish(l, 0, l.id, false);
}

DirCursor::Result DirCursor::EnterChild(size_t index) {
    Impl& m = *impl_;
    const size_t parentDepth = m.depth - 1;
    const FileId childId = m.levels[parentDepth].ids[index];
    const int parentError = m.EnsureOpen(parentDepth);
    Level& l = m.Push();  // may move the levels: take the parent only after it
    const Level& parent = m.levels[parentDepth];
    l.indexInParent = index;
    l.id = childId;
    if (parentError != 0) return {Status::Failed, parentError};
    if (m.onPath.count(childId) != 0) return {Status::Failed, ELOOP};
    l.fd = OpenDirAt(parent.fd, parent.entries[index].name.data(), false);
    if (l.fd < 0) return {Status::Failed, errno};
    return m.Finish(l, m.depth - 1, parent.id, true);
}

void DirCursor::Leave() {
    Impl& m = *impl_;
    Level& l = m.levels[--m.depth];
    if (l.onPath) m.onPath.erase(l.id);
    if (l.fd >= 0) {
        m.CloseLevel(l);
        if (m.depth > 0) --m.openCount;
    }
    if (m.lowestOpen > m.depth) m.lowestOpen = m.depth == 0 ? 1 : m.depth;
}

std::span<const DirCursor::Entry> DirCursor::Entries() const {
    const Impl& m = *impl_;
    return m.levels[m.depth - 1].entries;
}

size_t DirCursor::Depth() const { return impl_->depth; }

}  // namespace talvek::platform
