// The floor for a single-threaded walk: getdents64 and fstatat, nothing else. Each directory is
// opened relative to its parent, read to its end and closed before its subdirectories are
// walked, as the real walk does; no records, no paths, no status.
//
//   bare_walk DIR      prints the directories, the entries and the bytes of the files; exits
//                      with 3 when it ran out of descriptors and walked part of the tree only

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dir_entries.h"

namespace {

struct Totals {
    uint64_t dirs = 0, entries = 0, bytes = 0, unopened = 0;
};

// A directory to walk: its parent's descriptor (kept open until its last child is opened) and
// its name there.
struct Todo {
    int parentFd;
    std::string name;
};

char buffer[64 * 1024];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_walk DIR\n");
        return 2;
    }
    // Pending subdirectories keep their parent open: allow as many descriptors as permitted.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    Totals t;
    std::vector<Todo> stack{{AT_FDCWD, argv[1]}};
    std::vector<std::string> subdirs;
    while (!stack.empty()) {
        Todo todo = std::move(stack.back());
        stack.pop_back();
        const int fd = openat(todo.parentFd, todo.name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        // The parent's descriptor is shared by its pending children: the first child listed is
        // the last one opened, and it closes it.
        if (todo.parentFd != AT_FDCWD && (stack.empty() || stack.back().parentFd != todo.parentFd))
            close(todo.parentFd);
        if (fd < 0) {
            // Out of descriptors (a deep comb keeps one open a level): the walk is cut short,
            // and a time for part of the tree must not pass for the whole one's.
            if (errno == EMFILE || errno == ENFILE) ++t.unopened;
            continue;
        }
        ++t.dirs;
        subdirs.clear();
        ForEachEntry(fd, buffer, sizeof buffer,
                     [&](const struct dirent64& d) { subdirs.emplace_back(d.d_name); });
        size_t kept = 0;
        for (const std::string& name : subdirs) {
            struct stat st;
            ++t.entries;
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                stack.push_back({fd, name});
                ++kept;
            } else {
                t.bytes += static_cast<uint64_t>(st.st_size);
            }
        }
        if (kept == 0) close(fd);
    }
    std::printf("%llu directories, %llu entries, %llu bytes\n",
                static_cast<unsigned long long>(t.dirs), static_cast<unsigned long long>(t.entries),
                static_cast<unsigned long long>(t.bytes));
    if (t.unopened != 0) {
        std::fprintf(stderr, "bare_walk: %llu directories not opened: out of descriptors\n",
                     static_cast<unsigned long long>(t.unopened));
        return 3;
    }
}
