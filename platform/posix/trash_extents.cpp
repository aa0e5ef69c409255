// What the file system says of an item itself (lstat), and the extents a file shares with
// others (reflinked copies): FIEMAP's shared flag.
//
// Only file systems that can share extents are asked about each file: on the others (ext4,
// tmpfs, ...) no extent is ever shared, and opening every file would cost a walk's worth of
// opens for nothing.

#include "platform/trash.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace talvek::platform {

namespace {

constexpr unsigned kBatch = 256;  // extents asked for per call
// Not in every kernel's headers.
constexpr long kBcachefsMagic = 0xca451a4e;
constexpr long kOcfs2Magic = 0x7461636f;

}  // namespace

int StatItself(const std::string& path, StatEntry& entry) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno;
    entry.isDir = S_ISDIR(st.st_mode);
    entry.regular = S_ISREG(st.st_mode);
    entry.size = static_cast<int64_t>(st.st_size);
    entry.diskSize = static_cast<int64_t>(st.st_blocks) * 512;
    entry.device = static_cast<uint64_t>(st.st_dev);
    entry.inode = static_cast<uint64_t>(st.st_ino);
    entry.links = static_cast<uint64_t>(st.st_nlink);
    return 0;
}

bool MayShareExtents(const std::string& path) {
    struct statfs fs;
    if (statfs(path.c_str(), &fs) != 0) return false;
    const long type = static_cast<long>(fs.f_type);
    return type == BTRFS_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == kBcachefsMagic ||
           type == kOcfs2Magic;
}

int64_t SharedExtentBytes(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? 0 : -errno;
    std::vector<char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    int64_t shared = 0;
    uint64_t start = 0;
    for (;;) {
        *map = fiemap{};
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kBatch;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            const int error = errno;
            close(fd);
            // A file system or a file (a fifo, a device) that cannot say shares nothing known.
            return error == EOPNOTSUPP || error == ENOTTY || error == EINVAL ? 0 : -error;
        }
        bool last = map->fm_mapped_extents == 0;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            if ((e.fe_flags & FIEMAP_EXTENT_SHARED) != 0)
                shared += static_cast<int64_t>(e.fe_length);
            start = e.fe_logical + e.fe_length;
            if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) last = true;
        }
        if (last) break;
    }
    close(fd);
    return shared;
}

}  // namespace talvek::platform
