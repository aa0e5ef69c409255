// Generates the benchmark tree: by default 100,000 directories and 1,000,000 files, about ten
// levels deep, files empty or sparse (they take inodes, not data blocks). The same arguments give
// the same tree. The shapes that stress one part of a walk each:
//   chain N     N directories, each inside the one before
//   comb N      a chain of N directories, each also holding one empty leaf directory
//   late-comb N the same, but the chain goes on in whichever of a level's two subdirectories its
//               listing gives first, so that on any file system every leaf is listed after the
//               branch below it, and waits while that is walked
//   wide N      one directory of N empty files
//   siblings N  one directory of N empty subdirectories
//
//   make_tree ROOT [DIRS [FILES [SEED]]]
//   make_tree --shape chain|comb|late-comb|wide|siblings ROOT N

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "make_tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

struct Dir {
    std::string path;
    int files = 0;
};

// Breadth first: half the directories are leaves, the others get 1-11 subdirectories.
std::vector<Dir> Shape(const std::string& root, size_t dirs, std::mt19937_64& rng) {
    std::vector<Dir> out{{root}};
    for (size_t next = 0; out.size() < dirs + 1; next = (next + 1) % out.size()) {
        if (rng() % 2 && next != 0) continue;
        const size_t children = 1 + rng() % 11;
        for (size_t c = 0; c < children && out.size() < dirs + 1; ++c)
            out.push_back({out[next].path + "/dir_" + std::to_string(out.size())});
    }
    return out;
}

void MakeFiles(const std::vector<Dir>& dirs, size_t first, size_t step, uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (size_t i = first; i < dirs.size(); i += step) {
        const int dfd = open(dirs[i].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) Fail("open " + dirs[i].path);
        for (int f = 0; f < dirs[i].files; ++f) {
            const std::string name = "file_" + std::to_string(f) + (f % 3 ? ".dat" : ".txt");
            const int fd = openat(dfd, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) Fail("create " + name);
            // A third are empty, the rest sparse up to 1 MiB.
            if (rng() % 3 && ftruncate(fd, static_cast<off_t>(rng() % (1 << 20))) != 0)
                Fail("truncate");
            close(fd);
        }
        close(dfd);
    }
}

int CreateDirAt(int at, const char* name) {
    if (mkdirat(at, name, 0755) != 0) Fail(std::string("mkdir ") + name);
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(std::string("open ") + name);
    return fd;
}

// Which of the two names the open directory `at` lists first.
const char* ListedFirst(int at, const char* a, const char* b) {
    DIR* d = fdopendir(openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d) Fail("list");
    const char* first = nullptr;
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, a) == 0) first = a;
        if (std::strcmp(e->d_name, b) == 0) first = b;
        if (first) break;
    }
    closedir(d);
    if (!first) Fail("list: neither name");
    return first;
}

// Every level is made relative to the one before, so that a deep chain costs linear time.
void MakeShape(const std::string& shape, const std::string& root, size_t n) {
    const int top = CreateDirAt(AT_FDCWD, root.c_str());
    if (shape == "late-comb") {
        int at = dup(top);
        for (size_t i = 0; i < n; ++i) {
            if (mkdirat(at, "a", 0755) != 0 || mkdirat(at, "b", 0755) != 0) Fail("mkdir");
            const char* first = ListedFirst(at, "a", "b");
            const int next = openat(at, first, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) Fail(std::string("open ") + first);
            close(at);
            at = next;
        }
        close(at);
    } else if (shape == "chain" || shape == "comb") {
        int at = dup(top);
        for (size_t i = 0; i < n; ++i) {
            if (shape == "comb" && mkdirat(at, "leaf", 0755) != 0) Fail("mkdir leaf");
            const int next = CreateDirAt(at, "d");
            close(at);
            at = next;
        }
        close(at);
    } else if (shape == "wide" || shape == "siblings") {
        for (size_t i = 0; i < n; ++i) {
            const std::string name = "e" + std::to_string(i);
            if (shape == "siblings") {
                if (mkdirat(top, name.c_str(), 0755) != 0) Fail("mkdir " + name);
            } else {
                const int fd = openat(top, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd < 0) Fail("create " + name);
                close(fd);
            }
        }
    } else {
        std::fprintf(stderr, "make_tree: unknown shape %s\n", shape.c_str());
        std::exit(2);
    }
    close(top);
    std::printf("%s: %s of %zu\n", root.c_str(), shape.c_str(), n);
}

}  // namespace

int main(int argc, char** argv) {
    const bool shape = argc > 1 && std::strcmp(argv[1], "--shape") == 0;
    // Any other option (--help) is no tree name: ./--help would be made.
    if (argc < 2 || (shape && argc != 5) || (!shape && argv[1][0] == '-')) {
        std::fprintf(stderr,
                     "usage: make_tree ROOT [DIRS [FILES [SEED]]]\n"
                     "       make_tree --shape chain|comb|late-comb|wide|siblings ROOT N\n");
        return 2;
    }
    if (shape) {
        MakeShape(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
        return 0;
    }
    const std::string root = argv[1];
    const size_t dirs = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    const size_t files = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000000;
    const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    std::mt19937_64 rng(seed);

    if (mkdir(root.c_str(), 0755) != 0) Fail("mkdir " + root + " (it must not exist yet)");
    std::vector<Dir> tree = Shape(root, dirs, rng);
    for (size_t i = 1; i < tree.size(); ++i)
        if (mkdir(tree[i].path.c_str(), 0755) != 0) Fail("mkdir " + tree[i].path);
    // Files: a skewed draw, so that the shallow directories get many and the deep ones few.
    for (size_t f = 0; f < files; ++f) {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        ++tree[static_cast<size_t>(u * u * static_cast<double>(tree.size()))].files;
    }
    std::vector<std::thread> crew;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned t = 0; t < threads; ++t)
        crew.emplace_back(MakeFiles, std::cref(tree), t, threads, seed + t);
    for (auto& t : crew) t.join();
    std::printf("%s: %zu directories, %zu files\n", root.c_str(), tree.size(), files);
}
