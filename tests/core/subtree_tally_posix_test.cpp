// One subtree's files tallied by walking it again: for every directory of a scan, with each
// accounting option and thread count, the tally adds up to its record's tree size; for the
// root it is the scan's own tally; a subtree's kinds and largest files against GNU find; and a
// stop, the progress counts and a subtree swapped for a link.

#include "scan/subtree_tally.h"
#include "scan/walk.h"
#include "tests/support/command.h"
#include "tests/support/tally_text.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace talvek {
namespace {

using test::Text;

// Creates a file whose bytes are really written. TempTree::File comes first because it makes the
// parent directories, but the larger files it makes are sparse and would take up hardly any disk
// space, which matters when disk usage is tallied.
void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

// Makes the tree that the tests here share. Changing a size or a name can move the cut among the
// largest files or alter what the exclusions remove, so check the tests' limits along with it.
void Build(const test::TempTree& t) {
    t.File("img/big.IMG", int64_t{1} << 30);  // sparse
    Written(t, "img/small.png", 5000);
    // This name and the next two hold a leading space, bytes that are not valid UTF-8, and a
    // newline, so neither spaces nor line ends can be used to split a listing of them.
    Written(t, "odd/ sp ace.Txt", 900);
    Written(t, "odd/\xff\xfe.bin", 700);
    Written(t, "odd/new\nline.c", 600);
    t.Link("odd/link", "../img");
    t.Fifo("odd/fifo");
    // The remainder picks the directory and the index the size: f0 to f5 have 4096 bytes, two in
    // each of a, b and c, while f6, f7 and f8 have 106, 107 and 108. The six equal sizes force a
    // tie among the largest files.
    for (int i = 0; i < 9; ++i)
        Written(t,
                "tie/" + std::string(1, static_cast<char>('a' + i % 3)) + "/f" + std::to_string(i) +
                    ".dat",
                i < 6 ? 4096 : 100 + i);
    Written(t, "links/one.bin", 20000);
    // One file of 20000 bytes now has three names in three directories, two of them below tie/.
    // With links counted once, its bytes belong to just one of those places.
    ASSERT_EQ(link((t / "links/one.bin").c_str(), (t / "tie/a/two.bin").c_str()), 0);
    ASSERT_EQ(link((t / "links/one.bin").c_str(), (t / "tie/b/three.bin").c_str()), 0);
    Written(t, "tie/node_modules/x.js", 25000);
}

TEST(SubtreeTally, AddsUpToEachTreeSizeAndIsTheScansOwnAtTheRoot) {
    test::TempTree t;
    Build(t);
    struct Case {
        const char* name;
        bool diskUsage, linksOnce;
        std::vector<std::string> excludes;
    };
    for (const Case& c : {Case{"apparent", false, false, {}}, Case{"on disk", true, false, {}},
                          Case{"links once", false, true, {}},
                          Case{"everything", true, true, {"node_modules", "tie/c"}}}) {
        SCOPED_TRACE(c.name);
        ScanState s;
        s.Options.diskUsage = c.diskUsage;
        s.Options.linksOnce = c.linksOnce;
        s.Options.excludes = c.excludes;
        s.Files = std::make_unique<FileTally>(1700000000, 4);  // fewer kept than files
        s.ScanRoot = t.root();
        // The scan itself uses one thread; the thread counts below apply to the second walk of
        // each subtree.
        Walk(s, t.root(), 1, [] {});
        // Taken before the subtrees are walked, to serve both as the expected text for the root
        // and as proof that the scan's tally has not changed.
        const std::string scanTally = Text(*s.Files);
        const size_t records = s.Dirs.size(), links = s.Links.size();
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(threads);
            for (size_t pos = 0; pos < s.Dirs.size(); ++pos) {
                SCOPED_TRACE(s.Dirs.path(pos));
                const DirList::Slot& rec = s.Dirs.at(pos);
                WalkProgress progress;
                const std::atomic<bool> stop{false};
                const SubtreeTally sub =
                    TallySubtree(SubtreeScopeOf(s, rec.path), threads, progress, stop);
                EXPECT_FALSE(sub.stopped);
                EXPECT_TRUE(sub.errors.empty());
                // With links counted once this is the hard case: a subtree walked alone must still
                // agree with the scan on whether the 20000 linked bytes were counted inside it or
                // elsewhere.
                EXPECT_EQ(sub.files.Total().bytes, rec.dirsize);
                EXPECT_EQ(sub.files.Total().other, rec.dirOther);
                // The parallel walk counts a linked file met again too: its count is at least.
                EXPECT_GE(progress.files.load(), static_cast<uint64_t>(sub.files.Total().files));
                // Path 0 is the root, the one subtree that covers the same files as the scan, so
                // only there can the whole text be compared.
                if (rec.path == 0) {
                    EXPECT_EQ(Text(sub.files), scanTally);
                }
            }
        }
        // The scan's records, ledger and tally are as they were.
        EXPECT_EQ(s.Dirs.size(), records);
        EXPECT_EQ(s.Links.size(), links);
        EXPECT_EQ(Text(*s.Files), scanTally);
    }
}

// find's files below `dir`: "KIND FILES BYTES" per kind and the largest `keep` as "SIZE PATH".
std::string FindText(const std::string& dir, size_t keep) {
    // Each file gives two fields ended by NUL, "SIZE NAME" and the path, since NUL is the one byte
    // a path cannot contain. The directory stands in single quotes for the shell, so it must not
    // contain one.
    const std::string out =
        test::CommandOutput("find '" + dir + "' ! -type d -printf '%s %f\\0%p\\0'");
    std::map<std::string, FileCount> kinds;
    std::vector<KeptFile> all;
    for (size_t at = 0; at < out.size();) {
        const size_t mid = out.find('\0', at), end = out.find('\0', mid + 1);
        std::istringstream f(out.substr(at, mid - at));
        int64_t size = 0;
        std::string name;
        f >> size;
        // Drops exactly the one space after the size; skipping all white space would also eat the
        // leading space of a name like " sp ace.Txt".
        f.get();
        // With NUL as the delimiter, a newline within the name does not end it.
        std::getline(f, name, '\0');
        std::array<char, kMostKindBytes> buffer;
        // The kind is copied into a string key at once, so the map does not depend on the buffer,
        // which lasts for one round of the loop.
        kinds[std::string(KindOf(name, buffer))].Add(size, 0);
        all.push_back({size, 0, 0, out.substr(mid + 1, end - mid - 1)});
        at = end + 1;
    }
    std::sort(all.begin(), all.end(), Before);
    // The minimum keeps resize from adding empty entries when there are fewer files than asked
    // for.
    all.resize(std::min(all.size(), keep));
    std::ostringstream text;
    for (const auto& [k, c] : kinds) text << k << ' ' << c.files << ' ' << c.bytes << '\n';
    for (const KeptFile& k : all) text << k.size << ' ' << k.path << '\n';
    return text.str();
}

// Writes a tally in the same form as FindText, so the two strings can be compared directly. The
// map sorts the kinds by name, whatever order Kinds() returns them in.
std::string KindsAndLargest(const FileTally& f) {
    std::map<std::string, FileCount> kinds;
    for (const KindCount& k : f.Kinds()) kinds[k.kind] = k.count;
    std::ostringstream text;
    for (const auto& [k, c] : kinds) text << k << ' ' << c.files << ' ' << c.bytes << '\n';
    for (const KeptFile& k : f.largest().Sorted()) text << k.size << ' ' << k.path << '\n';
    return text.str();
}

TEST(SubtreeTally, MatchesFindOnASubtree) {
    test::TempTree t;
    Build(t);
    ScanState s;
    s.ScanRoot = t.root();
    // The limit must equal the one given to FindText. Below tie/ the five largest are x.js with
    // 25000, the two linked names with 20000 each, and two of the six files of 4096.
    s.Files = std::make_unique<FileTally>(0, 5);  // the edge falls among the equal sizes
    Walk(s, t.root(), 1, [] {});
    DirList::PathId tie = DirList::kNoPath;
    for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
        if (s.Dirs.path(pos) == t / "tie/") tie = s.Dirs.at(pos).path;
    ASSERT_NE(tie, DirList::kNoPath);
    const std::string want = FindText(t / "tie/", 5);
    for (unsigned threads : {1u, 8u}) {
        WalkProgress progress;
        const std::atomic<bool> stop{false};
        EXPECT_EQ(
            KindsAndLargest(TallySubtree(SubtreeScopeOf(s, tie), threads, progress, stop).files),
            want);
    }
}

TEST(SubtreeTally, StopsAndRefusesALinkSwappedIn) {
    test::TempTree t;
    Build(t);
    ScanState s;
    s.ScanRoot = t.root();
    Walk(s, t.root(), 1, [] {});
    DirList::PathId odd = DirList::kNoPath;
    for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
        if (s.Dirs.path(pos) == t / "odd/") odd = s.Dirs.at(pos).path;
    ASSERT_NE(odd, DirList::kNoPath);
    // Taken while odd/ is still a directory, and used again after the swap below.
    const SubtreeScope scope = SubtreeScopeOf(s, odd);
    WalkProgress progress;
    for (unsigned threads : {1u, 4u}) {
        // Raised before the call, so no file may be counted at any thread count.
        const std::atomic<bool> stop{true};
        const SubtreeTally sub = TallySubtree(scope, threads, progress, stop);
        EXPECT_TRUE(sub.stopped);
        EXPECT_EQ(sub.files.Total().files, 0);
    }
    ASSERT_EQ(rename((t / "odd").c_str(), (t / "away").c_str()), 0);
    // The link leads to the very directory that was moved, so following it would find the same
    // files again; a count of zero shows that it was not entered.
    t.Link("odd", "away");
    for (unsigned threads : {1u, 4u}) {
        const std::atomic<bool> stop{false};
        const SubtreeTally sub = TallySubtree(scope, threads, progress, stop);
        EXPECT_EQ(sub.files.Total().files, 0);
        EXPECT_EQ(sub.errors, std::vector<std::string>{ErrorLine(ENOTDIR, t / "odd/")});
    }
}

}  // namespace
}  // namespace talvek
