// The opens a walk makes on a deep comb: the way back up to a level that still has a
// subdirectory to enter must cost a bounded number of opens a level, not a reopen from the root
// (or from the nearest ancestor kept open) each time, or the walk's time grows with the square of
// the depth. The parallel walk with one reader under few descriptors keeps few levels open and
// goes on from the directory it read last. With several readers under few descriptors, how far
// apart their reads fall depends on the machine and its load (27,266 opens were seen under
// ThreadSanitizer beside a build, 6,001 when idle), so that case gets a looser bound that still
// tells a linear walk from a quadratic one (millions of opens at this depth).

#include "scan/parallel_walk.h"
#include "scan/scan_dir.h"
#include "tests/opens/open_count.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace talvek {
namespace {

constexpr int kLevels = 3000;
constexpr size_t kDirs = 1 + 2 * kLevels;

// A chain of kLevels directories, each also holding an empty leaf that its listing gives after
// the chain's next level: on every level the leaf waits, while the deep branch is walked, for the
// walk to come back. Made relative to each level, so that it costs linear time.
bool MakeComb(const std::string& root) {
    int at = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kLevels && at >= 0; ++i) {
        const std::string first =
            mkdirat(at, "a", 0755) == 0 && mkdirat(at, "b", 0755) == 0 ? test::FirstListed(at) : "";
        const int next =
            first.empty() ? -1 : openat(at, first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = next;
    }
    if (at < 0) return false;
    close(at);
    return true;
}

struct Case {
    const char* name;
    unsigned workers;  // 0: the sequential walk
    rlim_t limit;      // descriptors; 0: as the process has them
    size_t perDir;     // opens a directory at most
};

// In a child, so that the limit stays there: 0 when the walk gave every record with at most
// the case's opens a directory, else 1 with the count.
int CountedWalk(const std::string& root, const Case& c) {
    if (c.limit != 0) {
        const struct rlimit low = {c.limit, c.limit};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            return test::Skip(std::string("setrlimit: ") + std::strerror(errno));
    }
    ScanState s;
    const uint64_t before = test::OpenatCalls();
    if (c.workers == 0)
        ScanDir(s, root, [] {});
    else
        ParallelWalk(s, root, c.workers, [] {});
    const uint64_t opens = test::OpenatCalls() - before;
    std::fprintf(stderr, "%s: %llu opens for %zu directories\n", c.name,
                 static_cast<unsigned long long>(opens), s.Dirs.size());
    if (s.Dirs.size() != kDirs || !s.Log.Lines().empty()) return 2;
    return opens <= c.perDir * kDirs ? 0 : 1;
}

TEST(WalkOpens, ADeepCombCostsAFewOpensADirectory) {
    test::TempTree t;
    ASSERT_TRUE(MakeComb(t.root()));
    const Case kCases[] = {
        {"sequential", 0, 0, 3},
        {"sequential, 16 descriptors", 0, 16, 3},
        {"parallel", 4, 0, 3},
        {"parallel, 256 descriptors", 4, 256, 20},
        {"parallel, one reader, 128 descriptors", 1, 128, 3},
        {"parallel, one reader, 32 descriptors", 1, 32, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int rc = test::RunInChild([&] { return CountedWalk(t.root(), c); });
        if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
        EXPECT_EQ(rc, 0);
    }
}

}  // namespace
}  // namespace talvek
