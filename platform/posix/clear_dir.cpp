// Clear and Delete: the files directly in a directory, and the directory itself.
//
// The row's directory was found by a walk some time ago; since then any directory between the
// scan root and it may have been replaced by a link to somewhere else. So only the root is opened
// by its path, and the rest is resolved below it without following a link (beneath.h).

#include "platform/posix/clear_dir.h"

#include "platform/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace talvek::platform {

namespace posix {

namespace {

// The names in the open directory `fd` that may be files; a directory found by its type is left
// out. The names are read to the end before anything is deleted.
int ReadCandidates(int fd, std::vector<std::string>& names) {
    const int own = dup(fd);
    if (own < 0) return errno;
    DIR* d = fdopendir(own);
    if (d == nullptr) {
        const int error = errno;
        close(own);
        return error;
    }
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || e->d_type == DT_DIR) continue;
        names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    closedir(d);
    return error;
}

}  // namespace

int DeleteFilesIn(const std::string& root, const std::string& dir, Resolve how) {
    if (HoldsNul(root) || HoldsNul(dir)) return EINVAL;
    const Fd fd = OpenRowDir(root, dir, O_RDONLY, how);
    if (fd.get() < 0) return fd.error();
    std::vector<std::string> names;
    int first = ReadCandidates(fd.get(), names);
    for (const std::string& name : names) {
        // Without AT_REMOVEDIR unlinkat never removes a directory, also one that took a file's
        // place since it was read: that is EISDIR, and left alone like any subdirectory.
        if (unlinkat(fd.get(), name.c_str(), 0) == 0 || errno == EISDIR || errno == ENOENT)
            continue;
        if (first == 0) first = errno;
    }
    return first;
}

int OpenItemParent(const std::string& root, const std::string& item, Resolve how, Fd& parent,
                   std::string& name) {
    if (HoldsNul(root) || HoldsNul(item)) return EINVAL;
    Split split;
    if (const int error = SplitAtRoot(root, item, split)) return error;
    if (split.rel.empty()) return EINVAL;
    const size_t cut = split.rel.rfind('/');
    name.assign(cut == std::string_view::npos ? split.rel : split.rel.substr(cut + 1));
    const std::string parentRel(cut == std::string_view::npos ? std::string_view()
                                                              : split.rel.substr(0, cut));
    if (name == "..") return EXDEV;  // and OpenBeneath refuses one in the parent's path
    const Fd base = OpenRowDir(split.root, split.root, O_PATH, how);  // the root alone
    if (base.get() < 0) return base.error();
    parent = OpenBeneath(base.get(), parentRel, O_PATH, how);
    return parent.get() < 0 ? parent.error() : 0;
}

int RemoveEmptyDirectory(const std::string& root, const std::string& dir, Resolve how) {
    // Before the parent is looked for: its EINVAL means the root, which goes by its path.
    if (HoldsNul(root) || HoldsNul(dir)) return EINVAL;
    Fd parent = Fd::Failed(0);
    std::string name;
    const int error = OpenItemParent(root, dir, how, parent, name);
    // The root has no parent below the root: it goes by its path.
    if (error == EINVAL) return rmdir(dir.c_str()) == 0 ? 0 : errno;
    if (error != 0) return error;
    // A link in the directory's place is not followed: unlinkat(AT_REMOVEDIR) refuses it
    // (ENOTDIR), as rmdir refuses "link/".
    return unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace posix

int DeleteFilesIn(const std::string& root, const std::string& dir) {
    return posix::DeleteFilesIn(root, dir, posix::Resolve::Kernel);
}

int RemoveEmptyDirectory(const std::string& root, const std::string& dir) {
    return posix::RemoveEmptyDirectory(root, dir, posix::Resolve::Kernel);
}

}  // namespace talvek::platform
