// Clear and Delete on real directories: what they remove, what they refuse, and that nothing
// outside the scan root is reached through a link. Every case runs with the kernel's resolution
// (through the functions the window calls) and with the name-by-name walk.

#include "platform/posix/clear_dir.h"
#include "platform/shell.h"
#include "tests/actions/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>

namespace talvek::platform::posix {
// Found by argument lookup: names the resolution in test listings.
void PrintTo(Resolve how, std::ostream* os) { *os << (how == Resolve::Kernel ? "Kernel" : "Walk"); }
}  // namespace talvek::platform::posix

namespace talvek {
namespace {

using platform::posix::Resolve;
using test::Scratch;

class ClearDir : public testing::TestWithParam<Resolve> {
  protected:
    int Clear(const std::string& root, const std::string& dir) const {
        if (GetParam() == Resolve::Kernel) return platform::DeleteFilesIn(root, dir);
        return platform::posix::DeleteFilesIn(root, dir, GetParam());
    }
    int Delete(const std::string& root, const std::string& dir) const {
        if (GetParam() == Resolve::Kernel) return platform::RemoveEmptyDirectory(root, dir);
        return platform::posix::RemoveEmptyDirectory(root, dir, GetParam());
    }
    // The tree is the scan root; `victim` is outside it.
    Scratch s;
    const std::string root = s / "root/";
};

INSTANTIATE_TEST_SUITE_P(Resolve, ClearDir, testing::Values(Resolve::Kernel, Resolve::Walk),
                         [](const auto& info) {
                             return info.param == Resolve::Kernel ? "Kernel" : "Walk";
                         });

TEST_P(ClearDir, RemovesOnlyTheNonDirectoriesDirectlyInTheDirectory) {
    s.File("root/d/plain", "12345");
    s.File("root/d/.hidden");
    s.File("root/d/with blank and \xFF byte");
    s.File("elsewhere/target", "keep me");
    s.Link("root/d/link-to-file", s / "elsewhere/target");
    s.Link("root/d/dangling", s / "nowhere");
    s.Link("root/d/link-to-dir", s / "elsewhere");
    s.File("root/d/sub/inner");
    s.Dir("root/d/.hidden-sub");
    ASSERT_EQ(Clear(root, root + "d/"), 0);  // rows give the path with its separator
    for (const char* gone : {"root/d/plain", "root/d/.hidden", "root/d/with blank and \xFF byte",
                             "root/d/link-to-file", "root/d/dangling", "root/d/link-to-dir"})
        EXPECT_FALSE(s.Exists(gone)) << gone;
    for (const char* kept : {"root/d", "root/d/sub", "root/d/sub/inner", "root/d/.hidden-sub",
                             "elsewhere/target", "elsewhere"})
        EXPECT_TRUE(s.Exists(kept)) << kept;
}

TEST_P(ClearDir, ReportsAMissingDirectoryOrAFile) {
    s.File("root/f");
    s.Dir("root/empty");
    EXPECT_EQ(Clear(root, root + "missing/"), ENOENT);
    EXPECT_EQ(Clear(root, root + "missing/below/"), ENOENT);
    EXPECT_EQ(Clear(root, root + "f"), ENOTDIR);
    EXPECT_EQ(Clear(root, root + "f/below/"), ENOTDIR);
    EXPECT_EQ(Clear(root, root + "empty/"), 0);
    EXPECT_EQ(Clear(s / "gone/", s / "gone/x/"), ENOENT);
}

TEST_P(ClearDir, DeleteRemovesOnlyAnEmptyDirectory) {
    s.Dir("root/a/empty");
    s.File("root/a/full/f");
    EXPECT_EQ(Delete(root, root + "a/empty/"), 0);
    EXPECT_FALSE(s.Exists("root/a/empty"));
    EXPECT_EQ(Delete(root, root + "a/full/"), ENOTEMPTY);
    EXPECT_TRUE(s.Exists("root/a/full/f"));
    EXPECT_EQ(Delete(root, root + "a/missing/"), ENOENT);
    EXPECT_EQ(Delete(root, root + "missing/a/"), ENOENT);
    // The root itself goes by its path.
    s.Dir("lone");
    EXPECT_EQ(Delete(s / "lone/", s / "lone/"), 0);
    EXPECT_FALSE(s.Exists("lone"));
}

// A directory between the root and the row's directory, or the row's directory itself, became a
// link to a directory outside the tree after the walk.
TEST_P(ClearDir, RefusesALinkAnywhereBelowTheRoot) {
    struct Case {
        const char* swapped;  // replaced by a link to the same place in the victim
        const char* row;
    };
    const Case cases[] = {
        {"a/b/c", "a/b/c/"}, {"a/b/c", "a/b/c"}, {"a/b/c", "a/b/c//"}, {"a/b", "a/b/c/"},
        {"a", "a/b/c/"},     {"a", "a/b/c"},  // without the trailing separator too
    };
    for (const Case& c : cases) {
        for (const bool clear : {true, false}) {
            Scratch t;
            const std::string tRoot = t / "root/";
            t.File("root/a/b/c/mine");
            // The victim holds a file for Clear, and an empty directory c for Delete.
            if (clear) t.File("victim/a/b/c/precious");
            if (!clear) t.Dir("victim/a/b/c");
            ASSERT_EQ(rename((tRoot + c.swapped).c_str(), (t / "moved").c_str()), 0);
            t.Link(std::string("root/") + c.swapped, t / "victim/" + c.swapped);
            const std::string why = std::string(c.row) + (clear ? " clear" : " delete");
            EXPECT_EQ(clear ? Clear(tRoot, tRoot + c.row) : Delete(tRoot, tRoot + c.row), ENOTDIR)
                << why;
            EXPECT_TRUE(t.Exists(clear ? "victim/a/b/c/precious" : "victim/a/b/c")) << why;
        }
    }
}

TEST_P(ClearDir, RefusesAPathThatLeavesTheRoot) {
    s.File("root/d/mine");
    s.File("victim/precious");
    s.Dir("victim/empty");
    s.Dir("rootx/empty");
    const std::string bare = s / "root";  // a root without its separator
    struct Case {
        std::string root, dir;
    };
    const Case cases[] = {
        {root, root + "../victim/"},
        {root, root + "d/../../victim/"},
        {root, root + "d/../../victim/empty/"},
        {root, root + "../victim/empty"},
        {root, s / "victim/"},  // not below the root at all
        {bare, s / "rootx/empty/"},
        {"", s / "victim/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Clear(c.root, c.dir), EXDEV) << c.dir;
        EXPECT_EQ(Delete(c.root, c.dir), EXDEV) << c.dir;
    }
    for (const char* kept : {"victim/precious", "victim/empty", "rootx/empty", "root/d/mine"})
        EXPECT_TRUE(s.Exists(kept)) << kept;
}

// The root is the user's choice: it is opened as named, links followed, as the walk opened it,
// and the row's own spelling of it is used (the scan root matches it without regard to case).
TEST_P(ClearDir, OpensTheRootAsNamedAndFollowsItsLinks) {
    s.File("real/f");
    s.File("real/d/f");
    s.Dir("real/d/empty");
    s.Link("root", s / "real");
    EXPECT_EQ(Clear(root, root + "d/"), 0);
    EXPECT_FALSE(s.Exists("real/d/f"));
    EXPECT_EQ(Delete(root, root + "d/empty/"), 0);
    EXPECT_FALSE(s.Exists("real/d/empty"));
    EXPECT_EQ(Clear(root, root), 0);  // the root's own row
    EXPECT_FALSE(s.Exists("real/f"));

    s.File("real/Upper/f");
    std::string upper = root;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; });
    EXPECT_EQ(Clear(upper, root + "Upper/"), 0);
    EXPECT_FALSE(s.Exists("real/Upper/f"));
    s.File("real/plain/f");
    EXPECT_EQ(Clear(s / "root", root + "plain/"), 0);  // a root without its separator
    EXPECT_FALSE(s.Exists("real/plain/f"));
}

// As another user: search permission is all a directory on the way needs, as with a path; the
// first failure is reported and the rest is still done.
TEST_P(ClearDir, KeepsThePermissionsOfAPathLookup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's files";
    s.File("root/x-only/d/f");
    s.File("root/no-search/d/f");
    s.File("root/sticky/roots");
    s.File("root/sticky/mine");
    s.Dir("root/wx/empty");
    s.Dir("root/rx/empty");
    ASSERT_EQ(chown((s / "root/sticky/mine").c_str(), 65534, 65534), 0);
    s.Mode("root/x-only/d", 0777);
    s.Mode("root/x-only", 0111);
    s.Mode("root/no-search/d", 0777);
    s.Mode("root/no-search", 0666);
    s.Mode("root/sticky", 01777);
    s.Mode("root/wx", 0333);
    s.Mode("root/rx", 0555);
    struct Case {
        bool clear;
        const char* row;
        int code;
    };
    const Case cases[] = {
        {true, "x-only/d/", 0},  {true, "no-search/d/", EACCES}, {true, "sticky/", EPERM},
        {false, "wx/empty/", 0}, {false, "rx/empty/", EACCES},
    };
    for (const Case& c : cases) {
        const int status = test::RunInChild([&] {
            if (!test::DropPrivileges()) return test::kSkipped;
            return c.clear ? Clear(root, root + c.row) : Delete(root, root + c.row);
        });
        if (status == test::kSkipped) GTEST_SKIP() << "cannot become another user here";
        EXPECT_EQ(status, c.code) << c.row;
    }
    EXPECT_FALSE(s.Exists("root/x-only/d/f"));
    EXPECT_TRUE(s.Exists("root/no-search/d/f"));
    EXPECT_TRUE(s.Exists("root/sticky/roots"));
    EXPECT_FALSE(s.Exists("root/sticky/mine"));  // after the failure on "roots", or before it
    EXPECT_FALSE(s.Exists("root/wx/empty"));
    EXPECT_TRUE(s.Exists("root/rx/empty"));
}

// Where the kernel has no openat2 (here: a seccomp filter in a child answers ENOSYS), the
// window's functions fall back to the walk, and it refuses the same links.
TEST(ClearDirWithoutOpenat2, FallsBackToTheWalk) {
    Scratch s;
    const std::string root = s / "root/";
    s.File("root/a/d/mine");
    s.Dir("root/a/empty");
    s.File("victim/d/precious");
    s.Link("root/link", s / "victim");
    const int status = test::RunInChild([&] {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            return test::kSkipped;
        if (syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) != -1 || errno != ENOSYS) return 10;
        if (platform::DeleteFilesIn(root, root + "link/d/") != ENOTDIR) return 11;
        if (platform::RemoveEmptyDirectory(root, root + "link/d/") != ENOTDIR) return 12;
        if (platform::DeleteFilesIn(root, root + "a/d/") != 0) return 13;
        if (platform::RemoveEmptyDirectory(root, root + "a/empty/") != 0) return 14;
        return 0;
    });
    if (status == test::kSkipped) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(s.Exists("victim/d/precious"));
    EXPECT_FALSE(s.Exists("root/a/d/mine"));
    EXPECT_FALSE(s.Exists("root/a/empty"));
}

}  // namespace
}  // namespace talvek
