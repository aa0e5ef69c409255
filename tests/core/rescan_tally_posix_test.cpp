// The scan's tally after rescans: the largest files stay exactly the largest of the scan as it
// is now (checked against every file, in memory over many random rescans, and through Rescan on
// a tree on disk), kinds and ages say they are as of the scan, and a rescan of the root makes
// the whole tally current again.

#include "scan/rescan.h"
#include "scan/walk.h"
#include "tests/support/tally_text.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace talvek {
namespace {

using test::Mains;
using test::Text;

LargestFiles Kept(const std::vector<KeptFile>& files, size_t keep) {
    LargestFiles l(keep);
    for (const KeptFile& f : files) l.Offer(f);
    return l;
}

// Random subtrees replaced again and again: the kept list is always the head of the true order,
// and while every file has always fitted it holds every one.
TEST(TallyAfterRescan, LargestAreAlwaysTheHeadOfTheTrueOrder) {
    const std::vector<std::string> dirs = {"/r/", "/r/a/", "/r/a/s/", "/r/b/", "/r/c/"};
    std::mt19937 random(7);
    size_t cuts = 0;
    for (int round = 0; round < 300; ++round) {
        const size_t keep = 1 + random() % 6;
        int serial = 0;
        auto files = [&](const std::string& under, size_t count) {
            std::vector<KeptFile> out;
            for (size_t i = 0; i < count; ++i) {
                std::string dir = dirs[random() % dirs.size()];
                if (!dir.starts_with(under)) dir = under;
                out.push_back(
                    {static_cast<int64_t>(random() % 8), 0, 0,
                     dir + "f" + std::to_string(serial++ % 5) + "." + std::to_string(serial)});
            }
            return out;
        };
        std::vector<KeptFile> all = files("/r/", random() % 12);
        LargestFiles kept = Kept(all, keep);
        bool everFull = all.size() >= keep;  // since, files may have been left out
        for (int step = 0; step < 8; ++step) {
            const std::string dir = dirs[1 + random() % (dirs.size() - 1)];
            std::erase_if(all, [&](const KeptFile& f) { return f.path.starts_with(dir); });
            const std::vector<KeptFile> added = files(dir, random() % 6);
            all.insert(all.end(), added.begin(), added.end());
            kept.Rescanned(dir, Kept(added, keep));

            std::vector<KeptFile> truth = all;
            std::sort(truth.begin(), truth.end(), Before);
            const std::vector<KeptFile> got = kept.Sorted();
            ASSERT_LE(got.size(), keep);
            truth.resize(std::min(truth.size(), got.size()));
            ASSERT_EQ(Text(got), Text(truth)) << "round " << round << " step " << step;
            everFull = everFull || all.size() >= keep;
            if (!everFull) {
                EXPECT_EQ(got.size(), all.size());
            }
            if (got.size() < std::min(all.size(), keep)) ++cuts;
        }
    }
    EXPECT_GT(cuts, 0u);  // the cut was met, not only the easy cases
}

void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

std::vector<KeptFile> Sorted(const FileTally& f) { return f.largest().Sorted(); }

std::string KindsText(const FileTally& f) {
    std::ostringstream out;
    for (const KindCount& k : f.Kinds())
        out << k.kind << ' ' << k.count.files << ' ' << k.count.bytes << '\n';
    for (const FileCount& a : f.ages()) out << a.files << ' ' << a.bytes << '\n';
    return out.str();
}

DirList::PathId PathIdOf(const ScanState& s, const std::string& path) {
    for (size_t i = 0; i < s.Dirs.size(); ++i)
        if (s.Dirs.path(i) == path) return s.Dirs.at(i).path;
    ADD_FAILURE() << path;
    return DirList::kNoPath;
}

// Through Rescan on disk, for each way a subtree changes: the list against a fresh scan's.
TEST(TallyAfterRescan, RescanKeepsTheLargestExactAndSaysKindsAreOld) {
    struct Case {
        const char* name;
        const char* dir;
        std::function<void(const test::TempTree&)> change;
        size_t exact;  // the kept files known exact after it
    };
    const std::vector<Case> cases = {
        {"larger files come", "b/",
         [](const test::TempTree& t) {
             Written(t, "b/new1.iso", 9000);
             Written(t, "b/deep/new2.iso", 8000);
         },
         4},
        {"the largest goes", "a/",
         [](const test::TempTree& t) { ASSERT_EQ(unlink((t / "a/big.bin").c_str()), 0); },
         3},  // cut after the old edge: a/ has nothing as large as the edge any more
        {"the directory is gone", "a/",
         [](const test::TempTree& t) { ASSERT_EQ(test::RemoveTree(t / "a/"), ""); }, 2},
        {"nothing changed", "b/", [](const test::TempTree&) {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(threads);
            test::TempTree t;
            Written(t, "a/big.bin", 7000);
            Written(t, "a/mid.bin", 5000);
            Written(t, "a/small.txt", 10);
            Written(t, "b/mid.dat", 6000);
            Written(t, "b/small.txt", 20);
            Written(t, "top.dat", 5500);
            Written(t, "top.txt", 30);
            ScanState s;
            s.ScanRoot = t.root();
            s.Files = std::make_unique<FileTally>(0, 4);
            Walk(s, t.root(), threads, [] {});
            const std::string kinds = KindsText(*s.Files);
            c.change(t);
            Rescan(s, PathIdOf(s, t / c.dir), threads, [] {});

            ScanState fresh;
            fresh.Files = std::make_unique<FileTally>(0, 4);
            Walk(fresh, t.root(), threads, [] {});
            std::vector<KeptFile> want = Sorted(*fresh.Files);
            want.resize(std::min(want.size(), c.exact));
            EXPECT_EQ(Text(Sorted(*s.Files)), Text(want));
            EXPECT_FALSE(s.Files->KindsAndAgesCurrent());
            EXPECT_EQ(s.Files->RescannedDirs(), std::vector<std::string>{t / c.dir});
            EXPECT_EQ(KindsText(*s.Files), kinds);

            // A rescan of the root: the whole tally is the fresh scan's.
            Rescan(s, PathIdOf(s, t.root()), threads, [] {});
            EXPECT_TRUE(s.Files->KindsAndAgesCurrent());
            EXPECT_EQ(Text(Sorted(*s.Files)), Text(Sorted(*fresh.Files)));
            EXPECT_EQ(KindsText(*s.Files), KindsText(*fresh.Files));
        }
    }
}

TEST(TallyAfterRescan, RescannedDirsNameNoneBelowAnother) {
    FileTally t;
    const FileTally none;
    for (const char* dir : {"/r/a/b/", "/r/c/", "/r/a/", "/r/a/b/x/", "/r/ab/"})
        t.Rescanned(dir, none);
    EXPECT_EQ(t.RescannedDirs(), (std::vector<std::string>{"/r/c/", "/r/a/", "/r/ab/"}));
}

// A rescan's directories, new and old, get the mains a walk of the tree as it is now gives them.
TEST(MainsAfterRescan, AreThoseOfAWalkOfTheTreeNow) {
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        test::TempTree t;
        t.File("a/x.txt", 100);
        t.File("a/keep/k.o", 50);
        t.File("b/y.c", 10);
        ScanState s;
        s.ScanRoot = t.root();
        s.Files = std::make_unique<FileTally>(0, 10);
        s.DirMains = std::make_shared<DirKinds>();
        Walk(s, t.root(), threads, [] {});
        t.File("a/big.jpg", 5000);  // the rescanned directory's own main changes
        t.File("a/new/clip.mp4", 9000);
        t.File("a/new/deep/n.png", 700);
        t.File("a/new/deep/m.png", 700);
        t.Dir("a/new/empty");
        DirList::PathId a = DirList::kNoPath;
        for (size_t i = 0; i < s.Dirs.size(); ++i)
            if (s.Dirs.path(i) == t / "a/") a = s.Dirs.at(i).path;
        ASSERT_TRUE(Rescan(s, a, threads, [] {}).found);
        ASSERT_FALSE(s.Files->KindsAndAgesCurrent());  // a rescan below the root
        ScanState now;
        now.Files = std::make_unique<FileTally>(0, 10);
        now.DirMains = std::make_shared<DirKinds>();
        Walk(now, t.root(), threads, [] {});
        const auto want = Mains(now);
        EXPECT_EQ(want.at(t / "a/").first, ".jpg");
        EXPECT_EQ(want.at(t / "a/new/deep/").first, ".png");
        EXPECT_EQ(Mains(s), want);
    }
}

}  // namespace
}  // namespace talvek
