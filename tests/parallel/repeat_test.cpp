// A directory reached under two names is entered once per walk: the second arrival, in the
// sequential walk's order, is a record with zero sizes, nothing below it and no error line, for
// every thread count.

#include "scan/walk.h"
#include "tests/parallel/snapshot.h"
#include "tests/parallel/tree_gen.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace talvek::ptest {
namespace {

size_t RecordsBelow(const Snapshot& s, const std::string& dir) {
    size_t n = 0;
    for (const std::string& p : s.paths) n += p.size() > dir.size() && p.rfind(dir, 0) == 0;
    return n;
}

const DirList::Slot* RecordOf(const Snapshot& s, const std::string& path) {
    for (size_t i = 0; i < s.paths.size(); ++i)
        if (s.paths[i] == path) return &s.slots[i];
    return nullptr;
}

bool LineAbout(const Snapshot& s, const std::string& path) {
    for (const std::string& l : s.lines)
        if (l.size() >= path.size() && l.compare(l.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

// A bind mount shares its source's identity: a subtree mounted a second time inside the tree,
// and a directory mounted onto its own sibling.
TEST(EnteredOnce, ABindMountInsideTheTreeCountsOnceForEveryThreadCount) {
    test::TempTree dir;
    dir.Dir("a");
    MakeTree(dir.root() + "a/", 31, {.dirs = 60, .wide = false});
    dir.File("a/own", 5000);
    for (const char* d : {"b", "c/deeper/x"}) dir.Dir(d);
    const std::string r = dir.root();
    const Snapshot before = Sequential(r);
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount((r + "a").c_str(), (r + "b").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount((r + "a").c_str(), (r + "c/deeper/x").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return test::kSkipped;
        const Snapshot expected = Sequential(r);
        int failures = 0;
        auto fail = [&](const std::string& what) {
            std::fprintf(stderr, "%s\n", what.c_str());
            ++failures;
        };
        if (expected.total != before.total)
            fail("total " + std::to_string(expected.total) + ", without the mounts " +
                 std::to_string(before.total));
        // Exactly one of the three names is walked; the others are bare zero records.
        int walked = 0;
        for (const char* name : {"a/", "b/", "c/deeper/x/"}) {
            const DirList::Slot* rec = RecordOf(expected, r + name);
            if (!rec) {
                fail(std::string("no record for ") + name);
                continue;
            }
            if (RecordsBelow(expected, r + name) > 0) {
                ++walked;
            } else if (rec->rootsize != 0 || rec->dirsize != 0 || LineAbout(expected, r + name)) {
                fail(std::string("the second arrival ") + name + " is not a bare zero record");
            }
        }
        if (walked != 1) fail(std::to_string(walked) + " of the three names walked");
        for (unsigned threads : {2u, 8u}) {
            for (int run = 0; run < 2; ++run) {
                const std::string d = Difference(expected, Parallel(r, threads));
                if (!d.empty()) fail(std::to_string(threads) + " threads: " + d);
            }
        }
        return failures == 0 ? 0 : 1;
    });
    if (status == test::kSkipped) GTEST_SKIP() << "cannot make private mounts here (needs root)";
    EXPECT_EQ(status, 0);
}

// While a directory and a link beside it swap names, a listing may see the directory under both
// names. Bounded: a few hundred walks per thread count.
TEST(EnteredOnce, ADirectorySwappedWithALinkDuringTheWalkCountsOnce) {
    test::TempTree dir;
    for (int i = 0; i < 4; ++i) {
        dir.File("d/f" + std::to_string(i), 1000000);
        dir.File("d/sub" + std::to_string(i) + "/g", 300000);
    }
    dir.Link("l", "d");
    const std::string r = dir.root();
    const int64_t real = Sequential(r).total;
    ASSERT_GE(real, 4 * 1300000);  // and the link itself

    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        const int fd = open(r.c_str(), O_RDONLY | O_DIRECTORY);
        while (swapping.load(std::memory_order_relaxed))
            renameat2(fd, "d", fd, "l", RENAME_EXCHANGE);
        close(fd);
    });
    int both = 0;
    for (unsigned threads : {1u, 2u, 8u}) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (int walk = 0; walk < 400 && std::chrono::steady_clock::now() < until; ++walk) {
            ScanState s;
            Walk(s, r, threads, [] {});
            const Snapshot snap = Take(s);
            ASSERT_LE(snap.total, real) << threads << " threads";
            const DirList::Slot* d = RecordOf(snap, r + "d/");
            const DirList::Slot* l = RecordOf(snap, r + "l/");
            if (!d || !l) continue;  // listed once as a directory: nothing to tell apart
            ++both;
            // Whichever name was listed with the directory's identity second is not entered:
            // only one subtree below, and a bare zero record unless its own open failed.
            ASSERT_TRUE(RecordsBelow(snap, r + "d/") == 0 || RecordsBelow(snap, r + "l/") == 0)
                << threads << " threads";
            const bool dBare = d->dirsize == 0 && !LineAbout(snap, r + "d/");
            const bool lBare = l->dirsize == 0 && !LineAbout(snap, r + "l/");
            const bool anyLine = LineAbout(snap, r + "d/") || LineAbout(snap, r + "l/");
            if (!anyLine) {
                ASSERT_TRUE(dBare || lBare) << threads << " threads";
            }
        }
    }
    swapping = false;
    swapper.join();
    std::printf("%d walks listed both names as directories\n", both);
}

}  // namespace
}  // namespace talvek::ptest
