// Error texts, the drive check and the volume queries on POSIX.

#include "platform/drive.h"
#include "platform/platform.h"
#include "platform/posix/mounts.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cstring>

namespace talvek::platform {

const char kSeparator = '/';

std::string ErrorText(int code) {
    char buffer[256];
    // GNU strerror_r returns its text, which may or may not be in the buffer.
    std::string text = strerror_r(code, buffer, sizeof buffer);
    if (text.rfind("Unknown error", 0) == 0) return {};
    while (!text.empty() && std::strchr(". \r\n", text.back()) != nullptr) text.pop_back();
    return text;
}

bool HasDrive(std::string_view root) { return HasPosixDrive(root); }

namespace {

// `root`, or the nearest ancestor of it that exists, as Windows answers for a drive.
std::string NearestExisting(const std::string& root) {
    std::string p = root;
    struct stat st;
    while (!p.empty() && stat(p.c_str(), &st) != 0) {
        while (!p.empty() && p.back() == '/') p.pop_back();
        const auto slash = p.rfind('/');
        p = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    }
    return p.empty() ? "/" : p;
}

// udev names its by-label links with \xNN for bytes outside a safe set.
std::string UnescapeUdev(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(s[i + 2]) &&
            std::isxdigit(s[i + 3])) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace

std::string VolumeLabel(const std::string& root) {
    struct stat st;
    if (stat(NearestExisting(root).c_str(), &st) != 0) return {};
    // The device behind the file system: st_dev itself for a plain block device, else the
    // mount's source (btrfs and friends report an anonymous device number).
    dev_t device = st.st_dev;
    posix::MountTable mounts;
    dev_t sourceDevice = 0;
    if (const posix::MountInfo* m = mounts.Find(st.st_dev)) {
        struct stat src;
        if (stat(m->source.c_str(), &src) == 0 && S_ISBLK(src.st_mode)) sourceDevice = src.st_rdev;
    }
    const char* dirName = "/dev/disk/by-label";
    DIR* dir = opendir(dirName);
    if (dir == nullptr) return {};
    std::string label;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat link;
        const std::string full = std::string(dirName) + "/" + e->d_name;
        if (stat(full.c_str(), &link) != 0 || !S_ISBLK(link.st_mode)) continue;
        if (link.st_rdev == device || (sourceDevice != 0 && link.st_rdev == sourceDevice)) {
            label = UnescapeUdev(e->d_name);
            break;
        }
    }
    closedir(dir);
    return label;
}

DiskSpace QueryDiskSpace(const std::string& root) {
    struct statvfs vfs;
    if (statvfs(NearestExisting(root).c_str(), &vfs) != 0) return {};
    return {static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize),
            static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)};
}

}  // namespace talvek::platform
