// The parallel walk leaves exactly what the sequential walk leaves: the same records in the same
// order (path ids included), the same sizes, the same protocol lines and the same total, for any
// number of workers and on every run.

#include "scan/parallel_walk.h"
#include "platform/platform.h"
#include "scan/scan_dir.h"
#include "scan/walk.h"
#include "tests/parallel/snapshot.h"
#include "tests/parallel/tree_gen.h"
#include "tests/support/temp_tree.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace talvek::ptest {
namespace {

constexpr unsigned kWorkers[] = {1, 2, 8};

// A crew that starts with one worker and grows to eight at the first chance.
constexpr ParallelGrowth kGrowing{.initial = 1, .busyBelow = 1e9};

// Compares every worker count, twice each, and a growing crew with the sequential walk; empty
// when all agree.
std::string CompareAll(const std::string& root, const WalkOptions& options = {}) {
    const Snapshot expected = Sequential(root, options);
    for (unsigned workers : kWorkers) {
        for (int run = 0; run < 2; ++run) {
            const std::string d = Difference(expected, Parallel(root, workers, {}, options));
            if (!d.empty()) return std::to_string(workers) + " workers: " + d;
        }
    }
    const std::string d = Difference(expected, Parallel(root, 8, kGrowing, options));
    return d.empty() ? d : "a growing crew: " + d;
}

bool HasLine(const Snapshot& s, const std::string& start) {
    for (const auto& l : s.lines)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

struct TreeCase {
    const char* name;
    uint32_t seed;
    Shape shape;
};

const TreeCase kTrees[] = {
    {"small and bushy", 1, {.dirs = 40, .maxFiles = 3, .wide = false}},
    {"random with a wide directory", 2, {.dirs = 400}},
    {"many empty directories", 3, {.dirs = 600, .maxFiles = 0, .wide = false}},
    {"a chain deeper than the cursor keeps open", 4, {.dirs = 100, .deep = 300}},
    {"large random", 5, {.dirs = 3000, .maxFiles = 4}},
    {"a directory read in parts", 6, {.dirs = 100, .wide = false, .huge = 20000}},
};

TEST(ParallelWalkProperty, SameRecordsAsTheSequentialWalk) {
    for (const TreeCase& c : kTrees) {
        SCOPED_TRACE(c.name);
        test::TempTree dir;
        MakeTree(dir.root(), c.seed, c.shape);
        EXPECT_EQ(CompareAll(dir.root()), "");
    }
}

// Hard links between random files of the tree, into random directories (some share one).
void AddHardLinks(const std::string& root, uint32_t seed) {
    std::vector<std::string> files, dirs{root};
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_symlink()) continue;
        if (e.is_directory()) dirs.push_back(e.path().string() + "/");
        if (e.is_regular_file()) files.push_back(e.path().string());
    }
    std::mt19937 rng(seed);
    for (size_t i = 0; i < files.size() / 3; ++i) {
        const std::string& from = files[rng() % files.size()];
        const std::string to = dirs[rng() % dirs.size()] + "hl" + std::to_string(i);
        ASSERT_EQ(link(from.c_str(), to.c_str()), 0) << to;
    }
}

// With every walk option, hard links counted once included: the records are still the same for
// every worker count, which needs the parallel walk to decide each link in the sequential order.
TEST(ParallelWalkProperty, SameRecordsWithEveryWalkOption) {
    WalkOptions options;
    options.diskUsage = options.linksOnce = options.oneFileSystem = true;
    options.excludes = {"*7*", "a*/b*"};
    for (const TreeCase& c : kTrees) {
        SCOPED_TRACE(c.name);
        test::TempTree dir;
        MakeTree(dir.root(), c.seed, c.shape);
        AddHardLinks(dir.root(), c.seed);
        EXPECT_EQ(CompareAll(dir.root(), options), "");
        options.excludes.clear();
        EXPECT_EQ(CompareAll(dir.root(), options), "");
        options.excludes = {"*7*", "a*/b*"};
    }
}

// Both walks read a huge directory in parts; against what the tree holds, not against each other:
// every entry counted once, whichever part it came in.
TEST(ParallelWalkProperty, AHugeDirectoryCountsEveryEntryOnce) {
    test::TempTree dir;
    constexpr int kEntries = 30000;
    MakeTree(dir.root(), 7, {.dirs = 0, .wide = false, .huge = kEntries});
    int64_t fileBytes = 0;
    size_t subdirs = 0;
    for (int i = 0; i < kEntries; ++i) (i % 4 == 0 ? subdirs += 1 : fileBytes += i);
    const std::string huge = dir.root() + "huge/";
    for (const Snapshot& s : {Sequential(dir.root()), Parallel(dir.root(), 8)}) {
        EXPECT_EQ(s.slots.size(), subdirs + 2);  // the root, huge/ and its subdirectories
        size_t found = 0;
        for (size_t i = 0; i < s.slots.size(); ++i) {
            if (s.paths[i] != huge) continue;
            ++found;
            EXPECT_EQ(s.slots[i].rootsize, fileBytes);
        }
        EXPECT_EQ(found, 1u);
    }
}

TEST(ParallelWalkProperty, SameRecordsForEdgeRoots) {
    test::TempTree dir;
    const std::string empty = dir.root() + "empty/";
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(symlink(empty.c_str(), (dir.root() + "link").c_str()), 0);
    std::FILE* f = std::fopen((dir.root() + "file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // An empty root, a root reached through a link, a root that does not exist, a file as root.
    for (const std::string& root : {empty, dir.root() + "link/", dir.root() + "missing/",
                                    dir.root() + "file/", std::string("/proc/")}) {
        SCOPED_TRACE(root);
        EXPECT_EQ(CompareAll(root), "");
    }
    EXPECT_TRUE(HasLine(Sequential(dir.root() + "missing/"), "Error: 2 "));
}

// Unreadable directories give their error lines only to a walker that lacks the rights: root
// reads everything, so the walks run in a child that has given them up.
TEST(ParallelWalkProperty, SameErrorLinesForAnUnprivilegedWalker) {
    test::TempTree dir;
    MakeTree(dir.root(), 6, {.dirs = 500, .closedDirs = true});
    // Listed but nothing in it can be looked at, and long enough for idle workers to share the
    // look: every entry fails, and the first failure is the directory's error line.
    const std::string closedWide = dir.root() + "closed-wide/";
    ASSERT_EQ(mkdir(closedWide.c_str(), 0755), 0);
    for (int i = 0; i < 5000; ++i) dir.File("closed-wide/f" + std::to_string(i), i);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(mkdir((closedWide + std::to_string(i)).c_str(), 0755), 0);
    ASSERT_EQ(chmod(closedWide.c_str(), 0644), 0);
    const int status = test::RunInChild([&] {
        if (!test::DropPrivileges()) return test::kSkipped;
        const std::string d = CompareAll(dir.root());
        if (!d.empty()) std::fprintf(stderr, "%s\n", d.c_str());
        if (!HasLine(Sequential(dir.root()), "Error: 13 ")) {
            std::fprintf(stderr, "the closed directories gave no permission error\n");
            return 1;
        }
        return d.empty() ? 0 : 1;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

// A bind mount of an ancestor (a cycle: ELOOP, not entered), a virtual kernel file system
// (skipped), and another real file system (entered), in a mount namespace of the child's own.
TEST(ParallelWalkProperty, SameRecordsAcrossMounts) {
    test::TempTree dir;
    MakeTree(dir.root(), 7, {.dirs = 60, .wide = false});
    for (const char* d : {"m", "m/loop", "m/proc", "m/tmp"})
        ASSERT_EQ(mkdir((dir.root() + d).c_str(), 0755), 0);
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        const std::string r = dir.root();
        if (mount(r.c_str(), (r + "m/loop").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount("proc", (r + "m/proc").c_str(), "proc", 0, nullptr) != 0 ||
            mount("tmpfs", (r + "m/tmp").c_str(), "tmpfs", 0, "size=1m") != 0)
            return test::Skip(std::string("mounting in the private namespace: ") +
                              std::strerror(errno));
        std::FILE* f = std::fopen((r + "m/tmp/x").c_str(), "w");
        if (f) std::fclose(f);
        const std::string d = CompareAll(r);
        if (!d.empty()) std::fprintf(stderr, "%s\n", d.c_str());
        if (!HasLine(Sequential(r), "Error: 40 ")) {
            std::fprintf(stderr, "the bind mount of the root gave no ELOOP line\n");
            return 1;
        }
        return d.empty() ? 0 : 1;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

// Descriptors open in this process with a number below `limit`: only those take its room.
int OpenDescriptors(int limit) {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d)) {
        const int fd = std::atoi(e->d_name);
        if (e->d_name[0] != '.' && fd != dirfd(d) && fd < limit) ++n;
    }
    closedir(d);
    return n;
}

// In a child: under a descriptor limit of `limit` (what the process already holds included), the
// sequential walk works, and every parallel walk gives exactly its result.
int LowLimitBody(const std::string& root, int limit) {
    const int held = OpenDescriptors(limit);
    if (held < 0) return test::Skip("no /proc/self/fd to count the open descriptors");
    if (held + 4 > limit)
        return test::Skip("the test process holds " + std::to_string(held) +
                          " descriptors already, too many for a limit of " + std::to_string(limit));
    const rlimit low = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0)
        return test::Skip(std::string("setrlimit: ") + std::strerror(errno));
    const Snapshot expected = Sequential(root);
    if (HasLine(expected, "Error: 24 ") || HasLine(expected, "Error: 23 ")) {
        std::fprintf(stderr, "the sequential walk runs out of descriptors (%d held)\n", held);
        return 1;
    }
    for (unsigned workers : {2u, 8u, 64u}) {
        const std::string d = Difference(expected, Parallel(root, workers));
        if (!d.empty()) {
            std::fprintf(stderr, "%u workers, %d held: %s\n", workers, held, d.c_str());
            return 1;
        }
    }
    const std::string d = Difference(expected, Parallel(root, 64, kGrowing));
    if (!d.empty()) std::fprintf(stderr, "a growing crew, %d held: %s\n", held, d.c_str());
    return d.empty() ? 0 : 1;
}

// Thousands of directories, a wide one and a deep chain: far more open directories than the limit
// allows, however many workers read.
TEST(ParallelWalkProperty, SameRecordsUnderLowDescriptorLimits) {
    test::TempTree dir;
    MakeTree(dir.root(), 9, {.dirs = 2000, .maxFiles = 2, .deep = 120});
    for (int limit : {8, 16, 32}) {
        SCOPED_TRACE("descriptor limit " + std::to_string(limit));
        const int status = test::RunInChild([&] { return LowLimitBody(dir.root(), limit); });
        if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
        EXPECT_EQ(status, 0);
    }
}

// In a child under a limit of 32: once the walk's descriptor budget is sized, the process takes
// every descriptor but two (as a front end might open files meanwhile). The walk finds far fewer
// than it planned for: it waits for its other reads, gives up what it keeps open, goes on by
// names with the two, and still gives the sequential walk's result, leaving nothing open.
int TakenBody(const std::string& root) {
    const rlimit low = {32, 32};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0)
        return test::Skip(std::string("setrlimit: ") + std::strerror(errno));
    const Snapshot expected = Sequential(root);
    for (unsigned workers : {8u, 64u}) {
        const int before = OpenDescriptors(32);
        ScanState s;
        std::vector<int> taken;
        {
            const platform::DirReader first(nullptr);  // the first walker sizes the budget
            for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
            for (int i = 0; i < 2 && !taken.empty(); ++i) {
                close(taken.back());
                taken.pop_back();
            }
            ParallelWalk(s, root, workers, [] {});
        }
        for (int fd : taken) close(fd);
        const Snapshot actual = Take(s);
        const std::string d = Difference(expected, actual);
        if (!d.empty()) {
            std::fprintf(stderr, "%u workers: %s\n", workers, d.c_str());
            for (size_t i = 0; i < actual.lines.size() && i < 3; ++i)
                std::fprintf(stderr, "  %s\n", actual.lines[i].substr(0, 200).c_str());
            return 1;
        }
        if (OpenDescriptors(32) != before) {
            std::fprintf(stderr, "%u workers: %d descriptors left open\n", workers,
                         OpenDescriptors(32) - before);
            return 2;
        }
    }
    return 0;
}

TEST(ParallelWalkProperty, SameRecordsWhenTheProcessTakesTheWalksDescriptors) {
    test::TempTree dir;
    MakeTree(dir.root(), 10, {.dirs = 2000, .maxFiles = 2, .deep = 120});
    const int status = test::RunInChild([&] { return TakenBody(dir.root()); });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

TEST(ParallelWalkProperty, WalkWithOneThreadIsTheSequentialWalk) {
    test::TempTree dir;
    MakeTree(dir.root(), 8, {.dirs = 100});
    ScanState s;
    int yields = 0;
    Walk(s, dir.root(), 1, [&] { ++yields; });
    // The sequential walk yields before every entry; the parallel one only on a timer.
    EXPECT_GT(yields, 100);
    EXPECT_GE(DefaultWalkThreads(), 2u);
}

}  // namespace
}  // namespace talvek::ptest
