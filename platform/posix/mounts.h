// What /proc/self/mountinfo says about a device: its file system type and mount source.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace talvek::platform::posix {

struct MountInfo {
    std::string fsType;
    std::string source;
};

// The mounts of this process, keyed by device number. Reads mountinfo once when built and again
// (once per device) when asked for a device it has not seen.
class MountTable {
  public:
    const MountInfo* Find(dev_t dev);

  private:
    void Load();
    std::unordered_map<dev_t, MountInfo> mounts_;
    std::unordered_map<dev_t, bool> missed_;
    bool loaded_ = false;
};

// Kernel file systems whose contents are no data on a disk (proc, sysfs, devtmpfs, ...).
bool IsVirtualFileSystem(std::string_view fsType);

// mountinfo escapes blanks and a few other bytes as \ooo; this undoes it.
std::string UnescapeOctal(std::string_view s);

}  // namespace talvek::platform::posix
