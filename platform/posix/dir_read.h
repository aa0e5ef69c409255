// Reading one open directory, shared by DirCursor and DirReader: the same entries, the same
// order and the same failure codes whichever walk asks.
#pragma once

#include "platform/platform.h"
#include "platform/posix/mounts.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace talvek::platform::posix {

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

// openat for a directory; O_NOFOLLOW unless `followLinks` (only the scan root follows links).
int OpenDirAt(int parentFd, const char* name, bool followLinks);

// A directory on a virtual kernel file system is not entered. Only a change of device can lead
// onto another file system, so the mount table is consulted only then.
bool IsSkippedMount(MountTable& mounts, dev_t dev);

// Lists an open directory to its end (getdents64), then looks at every entry (fstatat without
// following links). An entry gone before it was looked at (ENOENT) is left out; any other
// failure is the first error returned, its entry counting 0 bytes.
class EntryReader {
  public:
    // Fills the three vectors (cleared first; entries point into `names`, ids run parallel to
    // entries). With `stop`, gives up between entries once it is set: Stopped() tells.
    int ReadAll(int fd, std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                std::vector<FileId>& ids, const std::atomic<bool>* stop = nullptr);
    bool Stopped() const { return stopped_; }
    size_t MemoryBytes() const;

  private:
    struct Pending {
        size_t nameOffset;
        size_t nameLength;
        unsigned char type;
    };
    static constexpr size_t kKeptPending = 16 * 1024;
    std::vector<Pending> pending_;
    // Not zeroed: the kernel fills what it returns, and a small directory touches a page or two.
    std::unique_ptr<char[]> buffer_;
    bool stopped_ = false;
};

}  // namespace talvek::platform::posix
