/*
 * Looks up the file system type and source of a device number in a table parsed from
 * /proc/self/mountinfo. The first Find fills the table, and a device missing from it triggers one
 * re-read, which picks up mounts made since. Sources pass through UnescapeOctal before they are
 * stored.
 */
#include "platform/posix/mounts.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace talvek::platform::posix {

bool IsVirtualFileSystem(std::string_view fsType) {
    static constexpr std::array<std::string_view, 21> kVirtual = {
        "proc",      "sysfs",       "devtmpfs", "devpts",   "cgroup",    "cgroup2", "debugfs",
        "tracefs",   "securityfs",  "pstore",   "bpf",      "configfs",  "fusectl", "mqueue",
        "hugetlbfs", "binfmt_misc", "autofs",   "efivarfs", "selinuxfs", "nsfs",    "rpc_pipefs"};
    return std::find(kVirtual.begin(), kVirtual.end(), fsType) != kVirtual.end();
}

std::string UnescapeOctal(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::all_of(s.begin() + i + 1, s.begin() + i + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // The three digits are one byte in base 8: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a
            // blank.
            out.push_back(
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void MountTable::Load() {
    loaded_ = true;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        std::istringstream fields(line);
        std::string id, parent, majmin;
        fields >> id >> parent >> majmin;
        const auto colon = majmin.find(':');
        // The number of optional fields varies, so the type and source are found from the
        // separator, not by counting. Blanks inside paths are escaped and cannot imitate it.
        const auto dash = line.find(" - ");
        if (colon == std::string::npos || dash == std::string::npos) continue;
        const dev_t dev =
            makedev(std::stoul(majmin.substr(0, colon)), std::stoul(majmin.substr(colon + 1)));
        std::istringstream tail(line.substr(dash + 3));
        MountInfo info;
        std::string source;
        tail >> info.fsType >> source;
        info.source = UnescapeOctal(source);
        // The first mount of a device is the one that counts (later ones are bind mounts).
        mounts_.emplace(dev, std::move(info));
    }
}

const MountInfo* MountTable::Find(dev_t dev) {
    if (!loaded_) Load();
    auto it = mounts_.find(dev);
    if (it == mounts_.end() && missed_.emplace(dev, true).second) {
        // Load's emplace keeps existing entries, so stale ones must go first. This invalidates
        // pointers that earlier Find calls returned.
        mounts_.clear();
        Load();
        it = mounts_.find(dev);
    }
    return it == mounts_.end() ? nullptr : &it->second;
}

}  // namespace talvek::platform::posix
