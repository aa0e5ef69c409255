// Clear and Delete: the files directly in a directory, and the directory itself.

#include "platform/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace talvek::platform {

namespace {

// The path without its trailing separators: O_NOFOLLOW guards only a last component that is not
// followed by '/' ("link/" always resolves the link).
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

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

int DeleteFilesIn(const std::string& /*root*/, const std::string& dir) {
    const std::string path = WithoutTrailingSlashes(dir);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    std::vector<std::string> names;
    int first = ReadCandidates(fd, names);
    for (const std::string& name : names) {
        // Without AT_REMOVEDIR unlinkat never removes a directory, also one that took a file's
        // place since it was read: that is EISDIR, and left alone like any subdirectory.
        if (unlinkat(fd, name.c_str(), 0) == 0 || errno == EISDIR || errno == ENOENT) continue;
        if (first == 0) first = errno;
    }
    close(fd);
    return first;
}

int RemoveEmptyDirectory(const std::string& /*root*/, const std::string& dir) {
    return rmdir(dir.c_str()) == 0 ? 0 : errno;
}

}  // namespace talvek::platform
