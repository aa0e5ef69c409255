// One directory's own files read again from the disk: for every directory of a scan, with each
// accounting option, the files listed add up to its record's root size; one listing's order,
// kinds and names exactly; and what refuses to list (a link swapped in, a directory gone or
// unreadable, a stop).

#include "scan/dir_files.h"
#include "scan/walk.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace talvek {
namespace {

void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

void Build(const test::TempTree& t) {
    t.File("sparse/huge.IMG", int64_t{1} << 30);  // on disk it takes nothing
    Written(t, "sparse/small.img", 5000);
    Written(t, "odd/ sp ace.Txt", 900);
    Written(t, "odd/-dash.TXT", 900);  // a tie: by name, byte order
    Written(t, "odd/\xff\xfe.bin", 700);
    Written(t, "odd/new\nline.c", 600);
    Written(t, "odd/.bashrc", 600);
    t.Link("odd/link", "../sparse");
    t.Fifo("odd/fifo");
    Written(t, "odd/sub/deeper.txt", 4000);  // not the directory's own
    Written(t, "links/one.bin", 20000);
    ASSERT_EQ(link((t / "links/one.bin").c_str(), (t / "odd/two.bin").c_str()), 0);
    ASSERT_EQ(link((t / "links/one.bin").c_str(), (t / "links/again.bin").c_str()), 0);
    Written(t, "ex/node_modules/x.js", 25000);
    Written(t, "ex/skip.iso", 3000);
    Written(t, "ex/kept.iso", 3000);
    Written(t, "ex/sub/kept.iso", 300);
}

struct Listed {
    DirFiles files;
    std::string path;
};

// Every record's listing, by path.
std::vector<Listed> ListEach(const ScanState& s) {
    std::vector<Listed> all;
    const std::atomic<bool> stop{false};
    for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
        all.push_back({ListDirFiles(DirScopeOf(s, s.Dirs.at(pos).path), stop), s.Dirs.path(pos)});
    return all;
}

TEST(DirFiles, AddUpToEachRecordForEachOption) {
    test::TempTree t;
    Build(t);
    struct Case {
        const char* name;
        bool diskUsage, linksOnce;
        std::vector<std::string> excludes;
    };
    for (const Case& c : {Case{"apparent", false, false, {}}, Case{"on disk", true, false, {}},
                          Case{"links once", false, true, {}},
                          Case{"exclusions", false, false, {"node_modules", "ex/skip.iso"}},
                          Case{"everything", true, true, {"*.iso"}}}) {
        SCOPED_TRACE(c.name);
        ScanState s;
        s.Options.diskUsage = c.diskUsage;
        s.Options.linksOnce = c.linksOnce;
        s.Options.excludes = c.excludes;
        Walk(s, t.root(), 1, [] {});
        s.ScanRoot = t.root();
        size_t listed = 0;
        for (const Listed& l : ListEach(s)) {
            SCOPED_TRACE(l.path);
            const DirFiles& f = l.files;
            size_t pos = 0;
            while (s.Dirs.path(pos) != l.path) ++pos;
            EXPECT_EQ(f.error, 0) << f.errorLine;
            EXPECT_EQ(f.Total().bytes, s.Dirs.at(pos).rootsize);
            EXPECT_EQ(f.Total().other, s.Dirs.at(pos).rootOther);
            EXPECT_TRUE(std::is_sorted(
                f.files.begin(), f.files.end(),
                [&f](const DirFile& a, const DirFile& b) { return BeforeInList(f, a, b); }));
            listed += f.files.size();
        }
        // Every file the walk counted, listed once: the three names of one.bin count once.
        const size_t all = c.linksOnce ? 15 : 17;
        const size_t out = c.excludes.empty() ? 0 : c.excludes.size() == 2 ? 2 : 3;
        EXPECT_EQ(listed, all - out);
    }
}

std::string Text(const DirFiles& f) {
    std::ostringstream out;
    for (const DirFile& e : f.files)
        out << e.size << ' ' << DirFiles::Kind(e) << ' ' << f.Name(e) << '|';
    return out.str();
}

TEST(DirFiles, OneDirectoryInOrderWithKindsAndTheRulesTheWalkHad) {
    test::TempTree t;
    Build(t);
    ScanState s;
    s.ScanRoot = t.root();
    s.Options.linksOnce = true;
    Walk(s, t.root(), 1, [] {});
    // The walk met links/ or odd/ first: one.bin counts there, under one name.
    auto scopeOf = [&](const std::string& rel) {
        for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
            if (s.Dirs.path(pos) == t / rel) return DirScopeOf(s, s.Dirs.at(pos).path);
        ADD_FAILURE() << rel;
        return DirScope{};
    };
    const std::atomic<bool> stop{false};
    const DirFiles odd = ListDirFiles(scopeOf("odd/"), stop);
    const DirFiles links = ListDirFiles(scopeOf("links/"), stop);
    const bool linkInOdd = odd.elsewhere == 0;
    EXPECT_EQ(odd.elsewhere + links.elsewhere, 2u);
    const std::string link = std::to_string(std::string("../sparse").size());
    EXPECT_EQ(Text(odd), std::string(linkInOdd ? "20000 .bin two.bin|" : "") +
                             "900 .txt  sp ace.Txt|900 .txt -dash.TXT|700 .bin \xff\xfe.bin|"
                             "600 (none) .bashrc|600 .c new\nline.c|" +
                             link + " (none) link|0 (none) fifo|");
    EXPECT_EQ(links.files.size(), linkInOdd ? 0u : 1u);

    // The other measure rides along; the scan's measure decides the order.
    s.Options = {};
    s.Options.diskUsage = true;
    const DirFiles sparse = ListDirFiles(scopeOf("sparse/"), stop);
    ASSERT_EQ(sparse.files.size(), 2u);
    EXPECT_EQ(sparse.Name(sparse.files[0]), "small.img");
    EXPECT_EQ(sparse.files[1].other, int64_t{1} << 30);
    EXPECT_LT(sparse.files[1].size, 4096);
    EXPECT_EQ(DirFiles::Kind(sparse.files[1]), ".img");
    // Exclusions by path are relative to the scan root, not to the directory.
    s.Options.excludes = {"ex/skip.iso", "sub/kept.iso"};
    const DirFiles ex = ListDirFiles(scopeOf("ex/"), stop);
    EXPECT_EQ(ex.excluded, 1u);
    ASSERT_EQ(ex.files.size(), 1u);
    EXPECT_EQ(ex.Name(ex.files[0]), "kept.iso");
    EXPECT_EQ(ListDirFiles(scopeOf("ex/sub/"), stop).files.size(), 1u);
}

// A directory long enough for its look to be shared (several parts of entries, each handed out
// in pieces): with any number of threads the same files in the same order, the same counts of
// those left out, adding up to the record's root size.
TEST(DirFiles, SharedLookListsWhatOneThreadLists) {
    test::TempTree t;
    constexpr int kFiles = 9000;  // more than one part of the reader's
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "wide/f" + std::to_string(i) + (i % 3 ? ".log" : ".dat");
        t.File(name, (i * 7919) % 5000);  // ties of size, broken by name
    }
    t.File("wide/sub/not-own.txt", 10);
    t.File("other/first.bin", 3000);
    ASSERT_EQ(link((t / "other/first.bin").c_str(), (t / "wide/second.bin").c_str()), 0);
    ScanState s;
    s.ScanRoot = t.root();
    s.Options.linksOnce = true;
    s.Options.excludes = {"*.dat"};
    Walk(s, t.root(), 1, [] {});
    size_t wide = s.Dirs.size();
    for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
        if (s.Dirs.path(pos) == t / "wide/") wide = pos;
    ASSERT_LT(wide, s.Dirs.size());
    const DirScope scope = DirScopeOf(s, s.Dirs.at(wide).path);
    const std::atomic<bool> stop{false};
    const DirFiles one = ListDirFiles(scope, stop);
    ASSERT_EQ(one.files.size() + one.excluded + one.elsewhere, kFiles + 1u);
    EXPECT_EQ(one.excluded, static_cast<size_t>((kFiles + 2) / 3));
    EXPECT_EQ(one.Total().bytes, s.Dirs.at(wide).rootsize);
    for (const unsigned threads : {2u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        const DirFiles many = ListDirFilesShared(scope, stop, threads);
        EXPECT_EQ(Text(many), Text(one));
        EXPECT_EQ(many.excluded, one.excluded);
        EXPECT_EQ(many.elsewhere, one.elsewhere);
        EXPECT_EQ(many.error, 0);
    }
}

// Runs as nobody in a child: an unreadable directory is an error value, with its protocol line.
int UnreadableBody(const DirScope& scope) {
    const std::atomic<bool> stop{false};
    const DirFiles f = ListDirFiles(scope, stop);
    if (f.error != EACCES) return 1;
    if (f.errorLine != ErrorLine(EACCES, scope.path)) return 2;
    return f.files.empty() ? 0 : 3;
}

TEST(DirFiles, RefusesWhatTheWalkWouldRefuse) {
    struct Case {
        const char* name;
        const char* dir;  // listed, relative to the root
        std::function<void(const test::TempTree&)> change;
        int error;
    };
    const std::vector<Case> cases = {
        {"directory replaced by a link", "a/",
         [](const test::TempTree& t) {
             ASSERT_EQ(rename((t / "a").c_str(), (t / "away").c_str()), 0);
             t.Link("a", "away");
         },
         ENOTDIR},
        {"parent replaced by a link", "a/b/",
         [](const test::TempTree& t) {
             ASSERT_EQ(rename((t / "a").c_str(), (t / "away").c_str()), 0);
             t.Link("a", "away");
         },
         ENOTDIR},
        {"directory gone", "a/b/",
         [](const test::TempTree& t) { ASSERT_EQ(test::RemoveTree(t / "a/b/"), ""); }, ENOENT},
        {"directory replaced by a file", "a/b/",
         [](const test::TempTree& t) {
             ASSERT_EQ(test::RemoveTree(t / "a/b/"), "");
             t.File("a/b", 10);
         },
         ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree t;
        Written(t, "a/f.txt", 100);
        Written(t, "a/b/g.txt", 200);
        ScanState s;
        s.ScanRoot = t.root();
        Walk(s, t.root(), 1, [] {});
        DirScope scope;
        for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
            if (s.Dirs.path(pos) == t / c.dir) scope = DirScopeOf(s, s.Dirs.at(pos).path);
        ASSERT_EQ(scope.path, t / c.dir);
        c.change(t);
        const std::atomic<bool> stop{false};
        const DirFiles f = ListDirFiles(scope, stop);
        EXPECT_EQ(f.error, c.error) << f.errorLine;
        EXPECT_EQ(f.errorLine, ErrorLine(c.error, scope.path));
        EXPECT_TRUE(f.files.empty());
    }

    test::TempTree t;
    Written(t, "locked/secret", 100);
    Written(t, "open/f", 100);
    ScanState s;
    s.ScanRoot = t.root();
    Walk(s, t.root(), 1, [] {});
    DirScope scope;
    for (size_t pos = 0; pos < s.Dirs.size(); ++pos)
        if (s.Dirs.path(pos) == t / "locked/") scope = DirScopeOf(s, s.Dirs.at(pos).path);
    t.Mode("locked", 0);
    const int rc = test::RunInChild(
        [&] { return test::DropPrivileges() ? UnreadableBody(scope) : test::kSkipped; });
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(rc, 0);

    // A stop asked before the first entry lists nothing, and says so.
    const std::atomic<bool> stop{true};
    scope.path = t / "open/";
    const DirFiles stopped = ListDirFiles(scope, stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.files.empty());
}

}  // namespace
}  // namespace talvek
