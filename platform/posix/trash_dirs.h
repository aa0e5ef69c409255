// Which trash directory takes an item, by the freedesktop.org rules, made where missing.
#pragma once

#include "platform/posix/beneath.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace talvek::platform::posix {

// A file system mount, as far as a rename can tell: one device seen through one mount (a bind
// mount of the same device is another one; rename does not cross it either).
struct MountKey {
    uint64_t device = 0;
    uint64_t mount = 0;  // the kernel's mount id; 0 where it does not say
    bool operator==(const MountKey&) const = default;
};

// The mount of `name` in the open directory `at` (empty `name`: `at` itself), without following
// a last link. False with errno set when it cannot be looked at.
bool MountOf(int at, const char* name, MountKey& key);

// The absolute path the open directory `fd` has now.
int PathOf(int fd, std::string& path);

struct TrashDir {
    Fd dir = Fd::Failed(0);
    Fd files = Fd::Failed(0);
    Fd info = Fd::Failed(0);
    std::string path;    // absolute, without a trailing '/'
    std::string topdir;  // empty for the home trash (Path= absolute), else the mount point
};

// The trash for an item on `mount` whose directory's absolute path is `parentPath`: the home
// trash when the item shares its mount, else the top directory's .Trash/$uid or .Trash-$uid.
// On failure an errno value and, in `reason`, what was tried and why each failed.
int FindTrash(const MountKey& mount, const std::string& parentPath, TrashDir& out,
              std::string& reason);

}  // namespace talvek::platform::posix
