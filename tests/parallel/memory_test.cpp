// What a parallel walk keeps per directory, from its own accounting: a regression in the lean
// tree, in what the records cost or in what the readers hold on to after a huge directory shows
// here as bytes, whatever the machine's load.

#include "scan/node_arena.h"
#include "scan/parallel_tree.h"
#include "scan/parallel_walk.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace talvek::ptest {
namespace {

constexpr int kSiblings = 40000;  // several parts of a listing
constexpr int kDepth = 300;

// Per directory: the node (identity, kept descriptor, sizes in both measures: 80 bytes) and its
// name, in blocks of pages; 85 bytes on this tree.
constexpr double kNodeBytes = 92;
// Per record: the slot (both measures), the path node and the name bytes; 78 on this tree.
constexpr double kRecordBytes = 88;
// Per directory, while the records are made: the nodes still held, the records made and the
// build's sets together. The tree is given back as the records grow, so this stays near the
// larger of the two (90 here) instead of their sum (164).
constexpr double kBuildBytes = 105;
// The same on a bushy tree, where blocks hold several directories' children: 86 with one worker,
// which reads in the build's order, and 87 with eight, however they shared the tree out (111
// with blocks four times as large, which mix the directories of more of the tree). Their sum,
// were nothing given back: 158.
constexpr double kBushyBuildBytes[] = {100, 100};
// Per directory, during the walk: the nodes and what each worker's reader and stack hold beside
// them; 107 with one worker and 119 with eight (each has a reader's buffers) on this tree. Were
// the wide directory's listing held whole while its nodes are made: 190 and more.
constexpr double kWalkBytes[] = {120, 140};
// Per worker, once the walk is over: its buffers and its stack of directories to read, some
// 17 KiB. The lists of a long part (8,192 entries, their identities and names: 0.8 MiB) go back
// after it, else each worker that ever read a wide directory would keep them to the end.
constexpr size_t kWorkerBytes = 64 * 1024;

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
        EXPECT_LE(static_cast<double>(stats.buildPeakBytes) / dirs, kBuildBytes);
        EXPECT_LE(stats.readerBytes, stats.workers * kWorkerBytes);
        EXPECT_LE(static_cast<double>(stats.walkPeakBytes) / dirs, kWalkBytes[workers > 1]);
        std::printf(
            "%u workers: %.1f node bytes and %.1f record bytes a directory, %.1f at most during "
            "the walk and %.1f while the records are made, %zu reader bytes a worker\n",
            workers, static_cast<double>(stats.nodeBytes) / dirs,
            static_cast<double>(s.Dirs.MemoryBytes()) / dirs,
            static_cast<double>(stats.walkPeakBytes) / dirs,
            static_cast<double>(stats.buildPeakBytes) / dirs, stats.readerBytes / stats.workers);
    }
}

// A bushy tree keeps the children of many directories in each block: a block is freed once all
// of them are records, which the build's order reaches soon after the walk's.
TEST(WalkMemory, ABushyTreeIsGivenBackWhileItsRecordsAreMade) {
    test::TempTree t;
    constexpr int kFan = 22;  // 22 + 484 + 10,648 directories
    size_t dirs = 1;
    for (int a = 0; a < kFan; ++a) {
        const std::string one = "b" + std::to_string(a);
        t.Dir(one);
        ++dirs;
        for (int b = 0; b < kFan; ++b) {
            const std::string two = one + "/c" + std::to_string(b);
            t.Dir(two);
            ++dirs;
            for (int c = 0; c < kFan; ++c, ++dirs)
                ASSERT_EQ(mkdir((t / two + "/d" + std::to_string(c)).c_str(), 0755), 0);
        }
    }
    for (int run = 0; run < 2; ++run) {
        const unsigned workers = run == 0 ? 1 : 8;
        SCOPED_TRACE(workers);
        ScanState s;
        ParallelWalkStats stats;
        ParallelWalk(
            s, t.root(), workers, [] {}, &stats);
        ASSERT_EQ(stats.directories, dirs);
        const double node = static_cast<double>(stats.nodeBytes) / dirs;
        const double build = static_cast<double>(stats.buildPeakBytes) / dirs;
        const double record = static_cast<double>(s.Dirs.MemoryBytes()) / dirs;
        EXPECT_LE(node, kNodeBytes);
        EXPECT_LE(build, kBushyBuildBytes[run]);
        std::printf("%u workers: %.1f node, %.1f record, %.1f build bytes a directory\n", workers,
                    node, record, build);
    }
}

// The arena's blocks share larger mappings: a block given back must take its own pages and none
// of its neighbours'. 3,000 spaces of 3 KiB (11 MB), over three mappings; the first half given
// back in a scrambled order, then the rest.
TEST(WalkMemory, BlocksGivenBackLeaveTheirNeighboursWhole) {
    constexpr size_t kSpaces = 3000;
    constexpr size_t kNodes = 8;
    constexpr size_t kNameBytes = 3000;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto resident = [page](const char* p) {
        unsigned char in = 0;
        void* at = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) / page * page);
        return mincore(at, page, &in) == 0 && (in & 1);
    };
    NodeArena arena;
    std::vector<NodeArena::Space> spaces;
    for (size_t i = 0; i < kSpaces; ++i) {
        spaces.push_back(arena.Allocate(kNodes, kNameBytes));
        std::memset(spaces.back().names, static_cast<int>('a' + i % 26), kNameBytes);
    }
    std::vector<NodeArena*> arenas{&arena};
    NodeRelease release(arenas);
    const size_t all = release.LiveBytes();
    for (size_t k = 0; k < kSpaces / 2; ++k) {
        const size_t i = (k * 7) % (kSpaces / 2);  // 7 is prime to 1,500: each once
        release.Release(spaces[i].nodes, kNodes);
    }
    EXPECT_LT(release.LiveBytes(), all / 2 + 64 * 1024);
    EXPECT_FALSE(resident(spaces[0].names)) << "the first block was not given back";
    for (size_t i = kSpaces / 2 + 1; i < kSpaces; ++i) {
        SCOPED_TRACE(i);
        const std::string expect(kNameBytes, static_cast<char>('a' + i % 26));
        ASSERT_EQ(std::string(spaces[i].names, kNameBytes), expect);
    }
    for (size_t i = kSpaces / 2; i < kSpaces; ++i) release.Release(spaces[i].nodes, kNodes);
    EXPECT_EQ(release.LiveBytes(), 0u);
    EXPECT_FALSE(resident(spaces[kSpaces - 1].names));
}

}  // namespace
}  // namespace talvek::ptest
