// Equal sizes at the edge of the kept largest files: the order (larger first, equal sizes by
// path in byte order) holds while the tally decides ties from its directories' paths, for names
// that are prefixes of each other, for the bytes just below and above the separator ('-' 0x2d,
// '.' 0x2e, '0' 0x30: there a path's order and its names' order differ), in deep chains, for
// every walk order a walker gives, and against GNU find on disk for 1, 2 and 8 threads.

#include "scan/walk.h"
#include "tests/support/command.h"
#include "tests/support/tally_text.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace talvek {
namespace {

using test::Text;

// find's files of `root`, in the kept order, the first `keep`.
std::string FindsFirst(const std::string& root, size_t keep) {
    const std::string out = test::CommandOutput("find '" + root + "' -type f -printf '%s %p\\0'");
    std::vector<KeptFile> all;
    for (size_t at = 0; at < out.size();) {
        const size_t space = out.find(' ', at), end = out.find('\0', at);
        all.push_back(
            {std::stoll(out.substr(at, space - at)), 0, 0, out.substr(space + 1, end - space - 1)});
        at = end + 1;
    }
    std::sort(all.begin(), all.end(), Before);
    all.resize(std::min(all.size(), keep));
    return Text(all);
}

std::string Walked(const std::string& root, unsigned threads, size_t keep) {
    ScanState s;
    s.Files = std::make_unique<FileTally>(0, keep);
    Walk(s, root, threads, [] {});
    return Text(s.Files->largest().Sorted());
}

// Siblings and cousins whose names are prefixes of each other or differ in a byte next to '/'.
const char* const kTies[] = {"a-",    "a.",      "a00",     "aa",      "a-a",     "a/x",
                             "a/x-",  "a/x.",    "a/x0",    "a/y/z",   "a/x-y/z", "a-b/x",
                             "a.b/x", "a0/x",    "ab/x",    "c/a/f",   "c/a-/f",  "c/a./f",
                             "c/a0",  "c/a-a/f", "c/a/-/f", "c/a/./f", "c/a/0/f", "c/a/f-"};

TEST(FileTies, OrderOfNamesAroundTheSeparatorMatchesFind) {
    test::TempTree t;
    for (size_t i = 0; i < std::size(kTies); ++i)
        t.File(kTies[i], i % 5 == 0 ? 8192 : 4096);  // two sizes: the size decides first
    const size_t files = std::size(kTies);
    for (size_t keep = 1; keep <= files + 1; ++keep) {
        SCOPED_TRACE(keep);
        const std::string want = FindsFirst(t.root(), keep);
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(Walked(t.root(), threads, keep), want);
        }
    }
}

// A chain of `depth` directories `dir`, each holding one file `file` of one size (made by
// descriptor: the paths outgrow PATH_MAX).
void Chain(const std::string& root, size_t depth, const char* dir, const char* file) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (size_t i = 0; i < depth; ++i) {
        const int f = openat(fd, file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        ASSERT_EQ(ftruncate(f, 1000), 0);
        close(f);
        ASSERT_EQ(mkdirat(fd, dir, 0755), 0);
        const int next = openat(fd, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
}

// "a" before "dd": the shallow files are kept and every deeper one is turned away by its
// directory's path; "f" after "dd": each deeper file comes first and enters; "d" beside "d-":
// the name sorts first, the path after.
TEST(FileTies, DeepChainsMatchFind) {
    struct Case {
        const char* dir;
        const char* file;
    };
    for (const Case& c : {Case{"dd", "a"}, Case{"dd", "f"}, Case{"d-", "d"}}) {
        SCOPED_TRACE(std::string(c.dir) + " " + c.file);
        test::TempTree t;
        Chain(t.root(), 2100, c.dir, c.file);  // 4,200 bytes of path and more
        const std::string want = FindsFirst(t.root(), 400);
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(Walked(t.root(), threads, 400), want);
        }
    }
}

// A random tree of tricky names, its files fed in a depth-first order (the sequential walk's),
// in random directory order (workers taking directories anywhere), split among tallies merged
// after, and offered to one shared set: each keeps the first `keep` of all the files sorted.
TEST(FileTies, EveryWalkOrderKeepsTheSortedFirst) {
    const char* const names[] = {"a", "a-", "a.", "a0", "ab", "b", "a-b", "-", "."};
    std::mt19937 rng(7);
    struct File {
        DirList::PathId dir;
        std::string name;
        int64_t size;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        DirList dirs;
        std::vector<DirList::PathId> ids{dirs.AddPath(DirList::kNoPath, "/r/")};
        std::vector<std::vector<size_t>> children(1);
        for (int i = 0; i < 60; ++i) {
            const size_t parent = rng() % ids.size();
            ids.push_back(dirs.AddPath(ids[parent], std::string(names[rng() % 9]) + "/"));
            children[parent].push_back(ids.size() - 1);
            children.emplace_back();
        }
        std::vector<std::vector<File>> filesOf(ids.size());
        std::vector<KeptFile> all;
        for (int i = 0; i < 300; ++i) {
            const size_t d = rng() % ids.size();
            File f{ids[d], std::string(names[rng() % 9]) + std::to_string(rng() % 3),
                   static_cast<int64_t>(rng() % 3)};
            filesOf[d].push_back(f);
            std::string path;
            dirs.AppendPath(f.dir, path);
            all.push_back({f.size, 0, 0, path + f.name});
        }
        std::sort(all.begin(), all.end(), Before);
        std::vector<size_t> depthFirst, stack{0};
        while (!stack.empty()) {
            const size_t d = stack.back();
            stack.pop_back();
            depthFirst.push_back(d);
            for (size_t c : children[d]) stack.push_back(c);
        }
        std::vector<size_t> anyOrder = depthFirst;
        std::shuffle(anyOrder.begin(), anyOrder.end(), rng);
        for (size_t keep : {size_t{1}, size_t{5}, size_t{40}, size_t{299}, size_t{400}}) {
            SCOPED_TRACE(keep);
            const std::vector<KeptFile> want(all.begin(), all.begin() + std::min(keep, all.size()));
            auto feed = [&](FileTally& t, size_t d) {
                for (const File& f : filesOf[d])
                    t.Add(f.name, f.size, 0, 0, DirOf(dirs, f.dir),
                          [&](std::string& out) { dirs.AppendPath(f.dir, out); });
            };
            for (const std::vector<size_t>* order : {&depthFirst, &anyOrder}) {
                FileTally one(0, keep);
                for (size_t d : *order) feed(one, d);
                EXPECT_EQ(Text(one.largest().Sorted()), Text(want));
                FileTally parts[3] = {FileTally(0, keep), FileTally(0, keep), FileTally(0, keep)};
                SharedLargest shared(keep);
                FileTally sharing[2] = {FileTally(0, keep), FileTally(0, keep)};
                for (FileTally& s : sharing) s.ShareLargest(&shared);
                for (size_t i = 0; i < order->size(); ++i) {
                    feed(parts[i % 3], (*order)[i]);
                    feed(sharing[i % 2], (*order)[i]);
                }
                FileTally merged(0, keep);
                for (const FileTally& p : parts) merged.Merge(p);
                EXPECT_EQ(Text(merged.largest().Sorted()), Text(want));
                FileTally fromShared(0, keep);
                fromShared.Merge(shared);
                EXPECT_EQ(Text(fromShared.largest().Sorted()), Text(want));
            }
        }
    }
}

}  // namespace
}  // namespace talvek
