#include "platform/posix/dir_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvek::platform::posix {

namespace {
constexpr size_t kReadBuffer = 64 * 1024;
}

int OpenDirAt(int parentFd, const char* name, bool followLinks) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    if (!followLinks) flags |= O_NOFOLLOW;
    return openat(parentFd, name, flags);
}

void CloseFd(int fd) { close(fd); }

int OpenSame(int at, const char* name, const FileId& id, int& error) {
    const int fd = OpenDirAt(at, name, false);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || FileId{st.st_dev, st.st_ino} != id) {
        close(fd);
        error = ENOENT;  // the directory listed here is no longer at this name
        return -1;
    }
    return fd;
}

bool IsSkippedMount(MountTable& mounts, dev_t dev) {
    const MountInfo* m = mounts.Find(dev);
    return m && IsVirtualFileSystem(m->fsType);
}

int EntryReader::ReadAll(int fd, std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                         std::vector<FileId>& ids, const std::atomic<bool>* stop) {
    int firstError = 0;
    stopped_ = false;
    names.clear();
    entries.clear();
    ids.clear();
    pending_.clear();
    if (!buffer_) buffer_.reset(new char[kReadBuffer]);
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer_.get(), kReadBuffer);
        if (n == 0) break;
        if (n < 0) {
            firstError = errno;
            break;
        }
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<struct dirent64*>(buffer_.get() + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const size_t len = std::strlen(name);
            pending_.push_back({names.size(), len, d->d_type});
            names.insert(names.end(), name, name + len + 1);
        }
    }
    entries.reserve(pending_.size());
    ids.reserve(pending_.size());
    for (const Pending& p : pending_) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            stopped_ = true;
            break;
        }
        const char* name = names.data() + p.nameOffset;
        struct stat st;
        bool isDir = p.type == DT_DIR;
        bool multiLink = false;
        int64_t size = 0, disk = 0;
        FileId id{};
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            isDir = S_ISDIR(st.st_mode);
            if (!isDir) {
                size = static_cast<int64_t>(st.st_size);
                disk = static_cast<int64_t>(st.st_blocks) * 512;  // st_blocks counts 512 bytes
                multiLink = st.st_nlink > 1;
            }
            id = {st.st_dev, st.st_ino};
        } else if (errno == ENOENT) {
            continue;  // gone between listing and looking: as if never listed
        } else if (firstError == 0) {
            firstError = errno;
        }
        entries.push_back({std::string_view(name, p.nameLength), isDir, multiLink, size, disk});
        ids.push_back(id);
    }
    // What one huge directory needed is not kept beside what its caller makes of the entries.
    if (pending_.capacity() > kKeptPending) std::vector<Pending>().swap(pending_);
    return firstError;
}

size_t EntryReader::MemoryBytes() const {
    return pending_.capacity() * sizeof(Pending) + (buffer_ ? kReadBuffer : 0);
}

}  // namespace talvek::platform::posix
