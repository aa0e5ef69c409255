/*
 * Builds a directory tree on disk from a seed: first the random directories, then files, links and
 * fifos inside them, then the fixed special shapes, and last the permission changes. One generator
 * feeds the random choices, so adding, removing or moving a draw changes the tree that an existing
 * seed gives. A system call that fails under Check throws, so a test does not go on with a
 * half-built tree.
 */
#include "tests/parallel/tree_gen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace talvek::ptest {

namespace fs = std::filesystem;

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void MakeFile(const std::string& path, int64_t size) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + path);
    Check(ftruncate(fd, size) == 0, "truncate " + path);  // sparse: no data blocks
    close(fd);
}

// The tag keeps names apart within a directory, since the pieces repeat: directories pass "d" and
// their number, files a serial number that runs through the whole tree.
std::string RandomName(std::mt19937& rng, const std::string& tag) {
    static const std::vector<std::string> kPieces = {
        "a", "B", "data", ".hidden", "with space", "ünï", "\xff\xfe", "x.y", "-", "#", "名前"};
    std::string name = kPieces[rng() % kPieces.size()];
    return name + "_" + tag;
}

int64_t RandomSize(std::mt19937& rng) {
    switch (rng() % 10) {
        case 0:
            return 0;
        case 1:
            // The int64_t keeps the shift from overflowing a 32-bit int: 5 << 30 is 5368709120.
            return (int64_t{5} << 30) + static_cast<int64_t>(rng() % 1000);  // beyond 4 GiB
        case 2:
            return static_cast<int64_t>(rng() % (64 << 20));
        default:
            return static_cast<int64_t>(rng() % 5000);
    }
}

}  // namespace

// `root` must end in '/', because names are appended to it directly.
void MakeTree(const std::string& root, uint32_t seed, const Shape& shape) {
    std::mt19937 rng(seed);
    std::vector<std::string> dirs{root};
    for (int i = 0; i < shape.dirs; ++i) {
        // Mostly below one of the latest directories, so the tree gets depth as well as breadth.
        const size_t n = dirs.size();
        // With 10 directories so far, half of the picks fall on indexes 4 to 9 and the other half
        // on 0 to 9. With only the root, both forms give 0.
        const size_t pick = rng() % 2 ? n - 1 - rng() % std::min<size_t>(n, 6) : rng() % n;
        const std::string dir = dirs[pick] + RandomName(rng, "d" + std::to_string(i)) + "/";
        Check(mkdir(dir.c_str(), 0755) == 0, "mkdir " + dir);
        dirs.push_back(dir);
    }
    size_t serial = 0;
    for (const std::string& dir : dirs) {
        const int files = static_cast<int>(rng() % (shape.maxFiles + 1));
        for (int f = 0; f < files; ++f)
            MakeFile(dir + RandomName(rng, std::to_string(serial++)), RandomSize(rng));
        // Four of the twelve outcomes add one special entry. Its name has no underscore, so it
        // cannot clash with a random name.
        switch (rng() % 12) {
            case 0:
                Check(symlink("..", (dir + "up").c_str()) == 0, "symlink");
                break;
            case 1:
                Check(symlink("/", (dir + "slash").c_str()) == 0, "symlink");
                break;
            case 2:
                Check(symlink("nowhere", (dir + "dangling").c_str()) == 0, "symlink");
                break;
            case 3:
                Check(mkfifo((dir + "fifo").c_str(), 0644) == 0, "mkfifo");
                break;
        }
    }
    if (shape.wide) {
        const std::string wide = root + "wide/";
        Check(mkdir(wide.c_str(), 0755) == 0, "mkdir wide");
        for (int f = 0; f < 3000; ++f) MakeFile(wide + "f" + std::to_string(f), f);
        for (int d = 0; d < 300; ++d)
            Check(mkdir((wide + std::to_string(d)).c_str(), 0755) == 0, "mkdir");
    }
    if (shape.huge > 0) {
        const std::string huge = root + "huge/";
        Check(mkdir(huge.c_str(), 0755) == 0, "mkdir huge");
        for (int i = 0; i < shape.huge; ++i) {
            const std::string name = huge + "e" + std::to_string(i);
            // Every fourth entry is a directory, and every hundredth of those holds a file. For
            // huge = 1000 that makes 750 files and 250 directories, of which e0, e400 and e800 are
            // not empty.
            if (i % 4 != 0) {
                MakeFile(name, i);
                continue;
            }
            Check(mkdir(name.c_str(), 0755) == 0, "mkdir in huge");
            if (i % 400 == 0) MakeFile(name + "/f", i);
        }
    }
    std::string chain = root + "deep/";
    for (int level = 0; level < shape.deep; ++level) {
        Check(mkdir(chain.c_str(), 0755) == 0, "mkdir deep");
        // Levels 0, 50 and 100 get files of 1, 51 and 101 bytes, so each has a size of its own.
        if (level % 50 == 0) MakeFile(chain + "f", level + 1);
        chain += "d/";
    }
    if (shape.closedDirs) {
        // 0000: cannot be opened; 0311: cannot be listed; 0644: listed, but nothing in it can be
        // looked at or entered (the first lstat failure rule).
        const mode_t kModes[] = {0000, 0311, 0644};
        // Closing comes last, when the tree has been filled. The second condition skips the loop
        // when the root is the only directory, which would make the modulo below divide by zero;
        // the offset of 1 keeps the root itself open.
        for (size_t i = 0; i < 3 * 4 && i + 1 < dirs.size(); ++i) {
            const std::string& d = dirs[1 + rng() % (dirs.size() - 1)];
            MakeFile(d + "in-closed", 7);
            chmod(d.c_str(), kModes[i % 3]);
        }
    }
}

}  // namespace talvek::ptest
