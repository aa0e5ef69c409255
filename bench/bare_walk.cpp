// The floor for a single-threaded walk: getdents64 and fstatat, nothing else. Each directory is
// opened relative to its parent and read to its end before its subdirectories are walked, in the
// order they were listed, as the real walk does; no records, no paths, no status.
//
//   bare_walk DIR      prints the directories, the entries and the bytes of the files; exits
//                      with 3 when it could not open a directory for want of descriptors, and
//                      walked part of the tree only
//
// Descriptors: the levels of the current path stay open so that their subdirectories can be
// opened relative to them, but at most kMaxOpen of them. A deeper level closes the shallowest
// open one. While a closed level still has subdirectories to walk, the walk, on its way back up,
// reopens each closed level it comes to as ".." of the child it leaves, and checks that it is the
// same directory (else, the tree having moved, from DIR down by names). Each level is so opened
// at most twice, and a deep comb, whose every level waits for a leaf, costs linear time in
// bounded descriptors.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dir_entries.h"

namespace {

constexpr size_t kMaxOpen = 64;

struct Totals {
    uint64_t dirs = 0, entries = 0, bytes = 0, unopened = 0;
};

struct Id {
    dev_t dev;
    ino_t ino;
    bool operator==(const Id&) const = default;
};

// A directory on the current path: its subdirectories' names (each followed by NUL) and ids, and
// the next one to walk. Levels past the depth keep their buffers for the next directories.
struct Level {
    int fd = -1;
    Id id{};
    size_t nameAt = 0;  // where this level's own name starts in its parent's names
    std::vector<char> names;
    std::vector<Id> ids;
    size_t next = 0;  // offset of the next name to walk
    size_t nextId = 0;
    bool Pending() const { return next < names.size(); }
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

char buffer[64 * 1024];

class Walk {
  public:
    explicit Walk(const char* root) : root_(root) {}

    Totals Run() {
        const int fd = open(root_, kDirFlags);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            std::fprintf(stderr, "bare_walk: cannot open %s: %s\n", root_, std::strerror(errno));
            return t_;
        }
        Enter(fd, Id{st.st_dev, st.st_ino}, 0);
        while (depth_ > 0) {
            Level& l = levels_[depth_ - 1];
            if (!l.Pending()) {
                Leave();
                continue;
            }
            const size_t nameAt = l.next;
            const char* name = l.names.data() + nameAt;
            l.next += std::strlen(name) + 1;
            const Id id = l.ids[l.nextId++];
            const int child = openat(l.fd, name, kDirFlags);
            if (child < 0) {
                if (errno == EMFILE || errno == ENFILE) ++t_.unopened;
                continue;
            }
            Enter(child, id, nameAt);
        }
        return t_;
    }

  private:
    // Reads the opened directory into a new level, whose subdirectories are walked next.
    void Enter(int fd, Id id, size_t nameAt) {
        if (levels_.size() == depth_) levels_.emplace_back();
        Level& l = levels_[depth_++];
        l.fd = fd;
        l.id = id;
        l.nameAt = nameAt;
        l.names.clear();
        l.ids.clear();
        l.next = l.nextId = 0;
        ++t_.dirs;
        ForEachEntry(fd, buffer, sizeof buffer, [&](const struct dirent64& d) {
            struct stat st;
            ++t_.entries;
            if (fstatat(fd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
            if (S_ISDIR(st.st_mode)) {
                l.names.insert(l.names.end(), d.d_name, d.d_name + std::strlen(d.d_name) + 1);
                l.ids.push_back({st.st_dev, st.st_ino});
            } else {
                t_.bytes += static_cast<uint64_t>(st.st_size);
            }
        });
        if (depth_ - lowestOpen_ > kMaxOpen) {
            Level& shallowest = levels_[lowestOpen_++];
            if (shallowest.Pending()) ++closedPending_;
            CloseLevel(shallowest);
        }
    }

    // The level is done. While a closed level above still has subdirectories to walk, the walk
    // needs its way back there: the parent, when it was closed on the way down, is reopened
    // through this level before it closes. So the current level is open whenever the walk leaves
    // it with such a level above.
    void Leave() {
        Level& l = levels_[--depth_];
        if (depth_ > 0 && closedPending_ > 0) {
            Level& parent = levels_[depth_ - 1];
            if (parent.fd < 0) {
                parent.fd = ReopenUp(l.fd, parent.id);
                if (parent.fd < 0) parent.fd = ReopenDown();
                if (parent.Pending()) --closedPending_;
                if (parent.fd >= 0)
                    lowestOpen_ = depth_ - 1;
                else
                    parent.next = parent.names.size();  // moved away: its subdirectories are lost
            }
        }
        CloseLevel(l);
        if (lowestOpen_ > depth_) lowestOpen_ = depth_;
    }

    static int ReopenUp(int childFd, Id id) {
        if (childFd < 0) return -1;
        const int fd = openat(childFd, "..", kDirFlags);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && Id{st.st_dev, st.st_ino} == id) return fd;
        if (fd >= 0) close(fd);
        return -1;
    }

    // Opens the level above the current depth from the root, name by name, each step checked.
    int ReopenDown() {
        const size_t target = depth_ - 1;
        int fd = open(root_, kDirFlags);
        for (size_t i = 1; fd >= 0 && i <= target; ++i) {
            const int next = openat(fd, levels_[i - 1].names.data() + levels_[i].nameAt, kDirFlags);
            close(fd);
            fd = next;
            struct stat st;
            if (fd >= 0 && (fstat(fd, &st) != 0 || !(Id{st.st_dev, st.st_ino} == levels_[i].id))) {
                close(fd);
                fd = -1;
            }
        }
        return fd;
    }

    static void CloseLevel(Level& l) {
        if (l.fd < 0) return;
        close(l.fd);
        l.fd = -1;
    }

    const char* root_;
    Totals t_;
    std::vector<Level> levels_;
    size_t depth_ = 0;
    size_t lowestOpen_ = 0;     // levels [0, lowestOpen_) are closed, [lowestOpen_, depth_) open
    size_t closedPending_ = 0;  // closed levels with subdirectories left to walk
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_walk DIR\n");
        return 2;
    }
    const Totals t = Walk(argv[1]).Run();
    std::printf("%llu directories, %llu entries, %llu bytes\n",
                static_cast<unsigned long long>(t.dirs), static_cast<unsigned long long>(t.entries),
                static_cast<unsigned long long>(t.bytes));
    if (t.unopened != 0) {
        std::fprintf(stderr, "bare_walk: %llu directories not opened: out of descriptors\n",
                     static_cast<unsigned long long>(t.unopened));
        return 3;
    }
}
