// The parallel walk's largest files, kinds and ages: its workers share one kept set, and what
// it keeps is what the sequential walk keeps, for every crew size, on random trees with many
// equal sizes, hard links counted once, and a directory read in parts. Also run under
// ThreadSanitizer.

#include "scan/parallel_walk.h"
#include "scan/walk.h"
#include "tests/parallel/tree_gen.h"
#include "tests/support/tally_text.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>

namespace talvek {
namespace {

using test::Text;

std::string Tally(const std::string& root, unsigned threads, const WalkOptions& options,
                  size_t keep, const ParallelGrowth& growth = {}) {
    ScanState s;
    s.Options = options;
    s.Files = std::make_unique<FileTally>(1700000000, keep);
    if (threads == 1)
        Walk(s, root, 1, [] {});
    else
        ParallelWalk(
            s, root, threads, [] {}, nullptr, growth);
    return Text(*s.Files);
}

// Many files of a few equal sizes, larger than the tree's, so that ties decide at the kept
// set's edge, every tenth with
// a second link in another directory.
void AddEqualFiles(const test::TempTree& t, uint32_t seed) {
    std::vector<std::string> dirs{""};
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.root()))
        if (e.is_directory() && !e.is_symlink())
            dirs.push_back(e.path().string().substr(t.root().size()) + "/");
    std::mt19937 rng(seed);
    for (int i = 0; i < 400; ++i) {
        const std::string rel = dirs[rng() % dirs.size()] + "eq" + std::to_string(i) + ".dat";
        t.File(rel, (int64_t{1} << 40) + rng() % 3);  // sparse, beyond the tree's files
        if (i % 10 != 0) continue;
        const std::string other = t / (dirs[rng() % dirs.size()] + "hl" + std::to_string(i));
        ASSERT_EQ(link((t / rel).c_str(), other.c_str()), 0) << other;
    }
}

TEST(ParallelTally, SameAsTheSequentialWalkForEveryCrew) {
    struct Case {
        const char* name;
        uint32_t seed;
        ptest::Shape shape;
    };
    for (const Case& c : {Case{"large random", 5, {.dirs = 1500, .maxFiles = 4}},
                          Case{"a directory read in parts", 6, {.dirs = 50, .huge = 20000}}}) {
        SCOPED_TRACE(c.name);
        test::TempTree dir;
        ptest::MakeTree(dir.root(), c.seed, c.shape);
        AddEqualFiles(dir, c.seed);
        WalkOptions linksOnce;
        linksOnce.linksOnce = true;
        for (const WalkOptions& options : {WalkOptions{}, linksOnce}) {
            for (size_t keep : {size_t{1}, size_t{60}, size_t{200}}) {
                SCOPED_TRACE(keep);
                const std::string want = Tally(dir.root(), 1, options, keep);
                for (unsigned threads : {2u, 8u, 16u})
                    EXPECT_EQ(Tally(dir.root(), threads, options, keep), want) << threads;
                EXPECT_EQ(Tally(dir.root(), 8, options, keep, {.initial = 1}), want) << "growing";
            }
        }
    }
}

}  // namespace
}  // namespace talvek
