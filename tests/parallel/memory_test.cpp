// What a parallel walk keeps per directory, from its own accounting: a regression in the lean
// tree, in what the records cost or in what the readers hold on to after a huge directory shows
// here as bytes, whatever the machine's load.

#include "scan/parallel_walk.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace talvek::ptest {
namespace {

constexpr int kSiblings = 20000;  // more than a reader keeps room for between two reads
constexpr int kDepth = 300;

// Per directory: the node (identity, links, sizes in both measures: 104 bytes), its name and the
// arena's slack; 110 bytes on this tree.
constexpr double kNodeBytes = 128;
// Per record: the slot (both measures), the path node and the name bytes; 78 on this tree.
constexpr double kRecordBytes = 88;
// Per worker, once the walk is over: its buffers and its stack of directories to read.
constexpr size_t kWorkerBytes = 512 * 1024;

TEST(WalkMemory, BytesPerDirectoryStayLeanOnWideAndDeepTrees) {
    test::TempTree t;
    t.Dir("wide");
    for (int i = 0; i < kSiblings; ++i)
        ASSERT_EQ(mkdir((t / "wide/e" + std::to_string(i)).c_str(), 0755), 0);
    std::string chain = "deep";
    for (int i = 0; i < kDepth; ++i) chain += "/d";
    t.Dir(chain);

    for (unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        ScanState s;
        ParallelWalkStats stats;
        ParallelWalk(
            s, t.root(), workers, [] {}, &stats);
        const size_t dirs = 1 + 1 + kSiblings + 1 + kDepth;
        ASSERT_EQ(stats.directories, dirs);
        ASSERT_EQ(s.Dirs.size(), dirs);
        EXPECT_LE(static_cast<double>(stats.nodeBytes) / dirs, kNodeBytes);
        EXPECT_LE(static_cast<double>(s.Dirs.MemoryBytes()) / dirs, kRecordBytes);
        EXPECT_LE(stats.readerBytes, stats.workers * kWorkerBytes);
        std::printf(
            "%u workers: %.1f node bytes and %.1f record bytes a directory, "
            "%zu reader bytes a worker\n",
            workers, static_cast<double>(stats.nodeBytes) / dirs,
            static_cast<double>(s.Dirs.MemoryBytes()) / dirs, stats.readerBytes / stats.workers);
    }
}

}  // namespace
}  // namespace talvek::ptest
