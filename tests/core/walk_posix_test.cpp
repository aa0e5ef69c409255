// The sequential walk on real trees.

#include "scan/scan_dir.h"
#include "scan/walk.h"
#include "tests/core/dir_records.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

namespace talvek {
namespace {

using test::TempTree;

using test::DirRecord;

// Root and tree size.
struct Rec {
    int64_t root, tree;
    bool operator==(const Rec&) const = default;
};

// Walks `root` and returns the records, front first.
std::vector<DirRecord> Walk(
    ScanState& s, const std::string& root, const std::function<void()>& yield = [] {}) {
    s.Dirs.Clear();
    s.TotalBytes = 0;
    ScanDir(s, root, yield);
    return test::FrontRecords(s.Dirs);
}

// The sizes of each record, by path.
std::map<std::string, Rec> ByPath(const std::vector<DirRecord>& recs) {
    std::map<std::string, Rec> out;
    for (const DirRecord& r : recs) out[r.path] = {r.root, r.tree};
    return out;
}

TEST(Walk, ExampleTree) {
    TempTree t;
    t.File("a", 100);
    t.File("b", 50);
    t.File("s/c", 10);
    ScanState s;
    const auto recs = Walk(s, t.root());
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0], (DirRecord{t.root(), 150, 160}));
    EXPECT_EQ(recs[1], (DirRecord{t / "s/", 10, 10}));
    EXPECT_EQ(s.TotalBytes, 160);
    EXPECT_TRUE(s.Log.Lines().empty());
}

TEST(Walk, EmptyDirectoryAndSiblingsInReverseEnumerationOrder) {
    TempTree t;
    t.Dir("e");
    ScanState s;
    auto recs = Walk(s, t / "e/");
    EXPECT_EQ(recs, (std::vector<DirRecord>{{t / "e/", 0, 0}}));

    for (const char* d : {"x", "y", "z", "w"}) t.Dir(std::string("p/") + d);
    recs = Walk(s, t / "p/");
    // The order in which the directory lists its children, reversed, after the parent.
    std::vector<std::string> listed;
    for (const auto& e : std::filesystem::directory_iterator(t / "p"))
        listed.push_back(e.path().string() + "/");
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].path, t / "p/");
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(recs[1 + i].path, listed[3 - i]);
}

TEST(Walk, CountsEveryKindOfEntryWithoutFollowingLinks) {
    TempTree t;
    t.File(".hidden", 7);
    t.File("big", int64_t{5} << 30);  // sparse, over 4 GiB
    t.Fifo("pipe");
    t.Dir("target");
    t.File("target/inside", 1000);
    t.Link("dirlink", t / "target");
    t.Link("dangling", "/nonexistent/x");
    ScanState s;
    const auto recs = Walk(s, t.root());
    const int64_t links = static_cast<int64_t>((t / "target").size()) + 14;  // two link sizes
    ASSERT_EQ(recs.size(), 2u);  // the link to a directory is not entered
    EXPECT_EQ(recs[0].root, 7 + (int64_t{5} << 30) + links);
    EXPECT_EQ(recs[0].tree, recs[0].root + 1000);
}

TEST(Walk, StopBeforeTheWalkGivesOneEmptyRecord) {
    TempTree t;
    t.File("a", 10);
    t.Dir("s");
    ScanState s;
    s.StopRequested = true;
    const auto recs = Walk(s, t.root());
    EXPECT_EQ(recs, (std::vector<DirRecord>{{t.root(), 0, 0}}));
    EXPECT_TRUE(s.Log.Lines().empty());
}

TEST(Walk, StopDuringTheWalkKeepsOneConsistentRecordPerEnteredDirectory) {
    TempTree t;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) t.File("d" + std::to_string(i) + "/f" + std::to_string(j), 1);
    ScanState s;
    int entries = 0;
    const auto recs = Walk(s, t.root(), [&] {
        if (++entries == 100) s.StopRequested = true;
    });
    EXPECT_EQ(entries, 100);  // nothing is looked at after the stop
    // d0..dk entered; the root's tree size is the sum of its children's.
    int64_t children = 0;
    for (size_t i = 1; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].root, recs[i].tree);
        children += recs[i].tree;
    }
    EXPECT_EQ(recs[0].tree, children);
    EXPECT_EQ(s.TotalBytes, children);
    EXPECT_LT(s.TotalBytes, 400);
}

TEST(Walk, MissingRootGivesOneErrorLineAndOneRecord) {
    TempTree t;
    ScanState s;
    const auto recs = Walk(s, t / "missing/");
    EXPECT_EQ(recs, (std::vector<DirRecord>{{t / "missing/", 0, 0}}));
    ASSERT_EQ(s.Log.Lines().size(), 1u);
    EXPECT_EQ(s.Log.Lines()[0], "Error: 2 (No such file or directory) " + t / "missing/");
}

TEST(Walk, StatusShowsAtMostEightyCharactersAndDots) {
    const std::string longPath = "/" + std::string(100, 'x') + "/";
    const std::string text = WalkStatusText(longPath, 3);
    EXPECT_EQ(text, longPath.substr(0, 80) + "...");
    EXPECT_EQ(WalkStatusText("/a/", 0), "/a/");
    // 80 characters of two bytes each are not cut inside a character.
    std::string wide = "/";
    for (int i = 0; i < 90; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(WalkStatusText(wide, 0), wide.substr(0, 1 + 79 * 2));
}

TEST(Walk, DotsFollowTheUnseededGenerator) {
    TempTree t;
    ScanState a, b;
    std::string first, second;
    Walk(a, t.root());
    Walk(b, t.root());
    EXPECT_EQ(a.Status.Get(), b.Status.Get());
    EXPECT_TRUE(a.Status.Get().starts_with(t.root()));
}

TEST(Walk, FiveThousandLevelsBeyondPathMax) {
    TempTree t;
    std::string rel;
    for (int i = 0; i < 5000; ++i) rel += "dd/";
    // Made with openat, since the path is too long for one system call.
    {
        int fd = open(t.root().c_str(), O_DIRECTORY);
        for (int i = 0; i < 5000; ++i) {
            ASSERT_EQ(mkdirat(fd, "dd", 0755), 0);
            const int next = openat(fd, "dd", O_DIRECTORY);
            close(fd);
            fd = next;
        }
        const int f = openat(fd, "leaf", O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(ftruncate(f, 3), 0);
        close(f);
        close(fd);
    }
    ScanState s;
    const auto recs = Walk(s, t.root());
    ASSERT_EQ(recs.size(), 5001u);
    EXPECT_TRUE(s.Log.Lines().empty()) << s.Log.Lines().front().substr(0, 200);
    for (size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].tree, 3);
        EXPECT_EQ(recs[i].root, i == 5000 ? 3 : 0);
    }
    EXPECT_EQ(recs[5000].path, t.root() + rel);
}

// A chain 300 levels deep with one file at its end and an empty sibling on every tenth level:
// those listed after the chain are opened from a parent that had to be reopened by name.
void MakeDeepChain(const TempTree& t) {
    std::string rel;
    for (int i = 0; i < 300; ++i) rel += "d/";
    t.File(rel + "f", 1);
    for (int i = 0; i < 30; ++i) t.Dir(rel.substr(0, 2 * (10 * i + 1)) + "side");
}

// In a child under a descriptor limit of `limit`; with `takeAll`, every free descriptor is taken
// from the yield at the 100th entry, deep in the chain. The cursor keeps a few levels open (what
// the budget leaves), reopens the others by their names, gives up those it kept when no
// descriptor is left, and still gives every record and no error line.
int DeepChainBody(const TempTree& t, rlim_t limit, bool takeAll) {
    const struct rlimit low = {limit, limit};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0)
        return test::Skip(std::string("setrlimit: ") + std::strerror(errno));
    std::vector<int> taken;
    int entries = 0;
    ScanState s;
    const auto recs = Walk(s, t.root(), [&] {
        if (!takeAll || ++entries != 100) return;
        for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    });
    for (int fd : taken) close(fd);
    if (takeAll && taken.empty()) return 4;
    if (!s.Log.Lines().empty()) {
        std::fprintf(stderr, "%s\n", s.Log.Lines().front().substr(0, 300).c_str());
        return 1;
    }
    if (recs.size() != 331) return 2;
    for (const auto& r : recs)
        if (r.tree != (r.path.ends_with("side/") ? 0 : 1)) return 3;
    return 0;
}

TEST(Walk, DeepTreeUnderALowDescriptorLimit) {
    TempTree t;
    MakeDeepChain(t);
    const struct {
        rlim_t limit;
        bool takeAll;
    } kCases[] = {{16, false}, {32, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + (c.takeAll ? ", all taken" : ""));
        const int rc = test::RunInChild([&] { return DeepChainBody(t, c.limit, c.takeAll); });
        if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
        EXPECT_EQ(rc, 0);
    }
}

// A comb `levels` deep whose leaf waits on every level: each level has two subdirectories, and
// the chain goes on in the one its listing gives first. Level i's leaf holds a file of i + 1
// bytes. Returns the levels' paths below the root, the root's ("") first.
std::vector<std::string> MakeWaitingComb(const TempTree& t, int levels) {
    std::vector<std::string> rels{""};
    for (int i = 0; i < levels; ++i) {
        const std::string& at = rels.back();
        t.Dir(at + "a");
        t.Dir(at + "b");
        const int fd = open((t / at).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string first = test::FirstListed(fd);
        close(fd);
        t.File(at + (first == "a" ? "b" : "a") + "/f", i + 1);
        rels.push_back(at + first + "/");
    }
    return rels;
}

// Deep in the comb, a branch is moved out of it. The way back up climbs through ".." of the
// levels left, each checked: above the moved branch that leads elsewhere (its new parent), so the
// walk reopens the level there by its names instead, and every level still walks its own leaf.
TEST(Walk, TheWayBackUpIsCheckedWhenABranchMovesAway) {
    constexpr int kLevels = 300, kMoved = 150;
    TempTree t;
    const std::vector<std::string> rels = MakeWaitingComb(t, kLevels);
    int entries = 0;
    bool moved = false;
    ScanState s;
    const auto recs = Walk(s, t.root(), [&] {
        if (++entries == kLevels - 20)
            moved = rename((t / rels[kMoved]).c_str(), (t / "moved").c_str()) == 0;
    });
    ASSERT_TRUE(moved);
    EXPECT_TRUE(s.Log.Lines().empty()) << s.Log.Lines().front().substr(0, 200);
    std::map<std::string, Rec> byPath = ByPath(recs);
    EXPECT_EQ(recs.size(), 2u * kLevels + 1);
    int64_t total = 0;
    for (int i = 0; i < kLevels; ++i) {
        const std::string leaf = rels[i] + (rels[i + 1].ends_with("a/") ? "b/" : "a/");
        EXPECT_EQ(byPath[t / leaf], (Rec{i + 1, i + 1})) << "level " << i;
        total += i + 1;
    }
    EXPECT_EQ(byPath[t.root()].tree, total);
}

// Runs as nobody in a child: an unreadable directory gives its line and a zero record, and the
// walk goes on with its siblings.
int UnreadableBody(const TempTree& t) {
    ScanState s;
    const auto recs = Walk(s, t.root());
    std::map<std::string, Rec> byPath = ByPath(recs);
    const std::vector<std::string> want = {"Error: 13 (Permission denied) " + t / "locked/"};
    if (s.Log.Lines() != want) return 1;
    if (byPath[t / "locked/"] != Rec{0, 0}) return 2;
    if (byPath[t / "open/"] != Rec{5, 5}) return 3;
    if (byPath[t.root()] != Rec{1, 6}) return 4;
    return 0;
}

TEST(Walk, UnreadableDirectoryAsUnprivilegedUser) {
    TempTree t;
    t.File("f", 1);
    t.File("locked/secret", 100);
    t.File("open/x", 5);
    t.Mode("locked", 0);
    const int rc = test::RunInChild(
        [&] { return test::DropPrivileges() ? UnreadableBody(t) : test::kSkipped; });
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(rc, 0);
}

// Runs as root in a private mount namespace: a bind mount of an ancestor is a cycle, and a
// kernel file system is not entered.
int MountsBody(const TempTree& t) {
    if (!test::PrivateMounts()) return test::kSkipped;
    if (mount(t.root().c_str(), (t / "a/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
        return test::Skip(std::string("bind mount: ") + std::strerror(errno));
    if (mount("proc", (t / "proc").c_str(), "proc", 0, nullptr) != 0)
        return test::Skip(std::string("mounting proc: ") + std::strerror(errno));
    ScanState s;
    const auto recs = Walk(s, t.root());
    std::map<std::string, Rec> byPath = ByPath(recs);
    const std::vector<std::string> want = {"Error: 40 (Too many levels of symbolic links) " +
                                           t / "a/loop/"};
    if (s.Log.Lines() != want) return 1;
    if (recs.size() != 4) return 2;
    if (byPath[t / "a/loop/"] != Rec{0, 0} || byPath[t / "proc/"] != Rec{0, 0}) return 3;
    if (byPath[t.root()] != Rec{0, 9}) return 4;
    return 0;
}

TEST(Walk, BindMountCycleAndKernelFileSystems) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    TempTree t;
    t.File("a/x", 9);
    t.Dir("a/loop");
    t.Dir("proc");
    const int rc = test::RunInChild([&] { return MountsBody(t); });
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(rc, 0);
}

// Makes `levels` nested directories "dd" below `at` with openat (the path outgrows PATH_MAX), a
// file in each tenth; false on a failure.
bool MakeChain(const std::string& at, int levels) {
    int fd = open(at.c_str(), O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        if (mkdirat(fd, "dd", 0755) != 0) break;
        if (i % 10 == 0) close(openat(fd, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        const int next = openat(fd, "dd", O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd < 0) return false;
    close(fd);
    return true;
}

// As nobody, under a descriptor limit of 16: a tree deeper than both PATH_MAX and the limit, a
// wide directory and directories closed in every way are all removed, and a link out of the
// tree is removed without touching what it points to.
int RemovalBody(const TempTree& t) {
    if (!test::DropPrivileges()) return test::kSkipped;
    const struct rlimit low = {16, 16};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0)
        return test::Skip(std::string("setrlimit: ") + std::strerror(errno));
    const std::string victim = t / "open/victim/";
    if (mkdir(victim.c_str(), 0755) != 0 || !MakeChain(victim, 1500)) return 2;
    for (int i = 0; i < 200; ++i) mkdir((victim + "w" + std::to_string(i)).c_str(), 0755);
    for (const char* closed : {"c0", "c311", "c644"}) {
        const std::string d = victim + closed + "/";
        if (mkdir(d.c_str(), 0755) != 0 || mkdir((d + "sub").c_str(), 0755) != 0) return 2;
        close(open((d + "sub/f").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    chmod((victim + "c0").c_str(), 0);
    chmod((victim + "c311").c_str(), 0311);
    chmod((victim + "c644").c_str(), 0644);
    if (symlink((t / "open/kept").c_str(), (victim + "out").c_str()) != 0) return 2;
    const std::string failure = test::RemoveTree(victim);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 3;
    }
    struct stat st;
    if (lstat(victim.c_str(), &st) == 0) return 4;
    return lstat((t / "open/kept/file").c_str(), &st) == 0 ? 0 : 5;
}

TEST(TempTree, RemovesAnyTreeUnderALowDescriptorLimit) {
    TempTree t;
    t.Dir("open");
    t.Mode("open", 0777);
    t.File("open/kept/file", 1);
    const int rc = test::RunInChild([&] { return RemovalBody(t); });
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(rc, 0);
}

// A tree that cannot be removed (here: a mount point inside it) fails the test that made it.
int StuckBody() {
    if (!test::PrivateMounts()) return test::kSkipped;
    std::optional<TempTree> t(std::in_place);
    const std::string root = t->root();
    t->Dir("m");
    if (mount("tmpfs", (root + "m").c_str(), "tmpfs", 0, "size=1m") != 0)
        return test::Skip(std::string("mounting tmpfs: ") + std::strerror(errno));
    EXPECT_NONFATAL_FAILURE(t.reset(), "stays: rmdir m: Device or resource busy");
    umount((root + "m").c_str());
    if (!test::RemoveTree(root).empty()) return 2;
    return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(TempTree, ATreeThatStaysFailsTheTest) {
    const int rc = test::RunInChild(StuckBody);
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace talvek
