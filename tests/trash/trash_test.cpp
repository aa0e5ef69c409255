// Move to Trash into the home trash and its undo, on real directories: what lands where, the info
// file and directorysizes, what is refused (and that nothing moves then), names that need
// encoding, and the same as an ordinary user. Every case runs with the kernel's resolution and
// with the name-by-name walk.

#include "tests/trash/trash_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace talvek {
namespace {

using platform::posix::Resolve;
using test::HomeTrash;

// The test parameter goes into moves and undos alike, so an item is taken back with the same
// resolution that trashed it. gtest builds a new fixture object for each case, so no case sees
// what another left in the trash.
class TrashHome : public testing::TestWithParam<Resolve> {
  protected:
    platform::TrashResult Move(const std::string& root, const std::string& path) const {
        return platform::posix::MoveToTrash(root, path, GetParam());
    }
    platform::TrashResult Restore(const platform::TrashTicket& t) const {
        return platform::posix::RestoreFromTrash(t, GetParam());
    }
    HomeTrash h;
};

// The last argument gives the cases readable names, such as
// Resolve/TrashHome.RefusalsMoveNothing/Walk; without it gtest would number them.
INSTANTIATE_TEST_SUITE_P(Resolve, TrashHome, testing::Values(Resolve::Kernel, Resolve::Walk),
                         [](const auto& info) {
                             return std::string(info.param == Resolve::Kernel ? "Kernel" : "Walk");
                         });

TEST_P(TrashHome, ADirectoryMovesWithItsInfoAndSize) {
    h.Dir("root/p/d/sub");
    h.File("root/p/d/a", std::string(10000, 'a'));
    h.File("root/p/d/sub/b", std::string(5000, 'b'));
    // Measured before the move, while the directory still has this path; it is the first figure
    // expected in directorysizes below.
    const int64_t du = platform::posix::DiskBytesBelow(h / "root/p/d");
    const platform::TrashResult r = Move(h / "root/", h / "root/p/d/");
    ASSERT_EQ(r.error, 0) << r.reason;
    EXPECT_FALSE(h.Exists("root/p/d"));
    EXPECT_EQ(r.ticket.trash, h.Trash());
    EXPECT_EQ(r.ticket.name, "d");
    EXPECT_TRUE(r.ticket.isDir);
    EXPECT_EQ(h.Read("data/Trash/files/d/sub/b"), std::string(5000, 'b'));
    const test::TrashInfo info = h.Info("d");
    EXPECT_EQ(info.path, h / "root/p/d");  // absolute in the home trash
    EXPECT_TRUE(test::LooksLikeLocalTime(info.date)) << info.date;
    struct stat st;
    // The second figure in directorysizes is the modification time of the info file, so it has to
    // be read before the undo removes that file.
    ASSERT_EQ(stat((h.Trash() + "/info/d.trashinfo").c_str(), &st), 0);
    EXPECT_EQ(h.Read("data/Trash/directorysizes"),
              std::to_string(du) + " " + std::to_string(st.st_mtim.tv_sec) + " d\n");

    // The ticket alone is enough for the undo: neither the root nor the old path is passed again.
    // The undo must also take the directory's line out of directorysizes.
    const platform::TrashResult back = Restore(r.ticket);
    ASSERT_EQ(back.error, 0) << back.reason;
    EXPECT_EQ(h.Read("root/p/d/a"), std::string(10000, 'a'));
    EXPECT_FALSE(h.Exists("data/Trash/files/d"));
    EXPECT_FALSE(h.Exists("data/Trash/info/d.trashinfo"));
    EXPECT_EQ(h.Read("data/Trash/directorysizes"), "");
}

// Both items are called x. The first gets the plain name; for the second, x is taken and x.2 is
// held by the orphan, so the count goes on to x.3. As only files are moved, directorysizes is not
// even created.
TEST_P(TrashHome, ANameTakenInTheTrashGetsAnotherAndFilesHaveNoSizeLine) {
    h.File("root/a/x", "1");
    h.File("root/b/x", "2");
    h.Dir("data/Trash/files/x.2");  // an orphan without info file: its name is not reused
    const platform::TrashResult first = Move(h / "root/", h / "root/a/x");
    const platform::TrashResult second = Move(h / "root/", h / "root/b/x");
    ASSERT_EQ(first.error, 0) << first.reason;
    ASSERT_EQ(second.error, 0) << second.reason;
    EXPECT_EQ(first.ticket.name, "x");
    EXPECT_EQ(second.ticket.name, "x.3");
    EXPECT_FALSE(second.ticket.isDir);
    EXPECT_EQ(h.Read("data/Trash/files/x.3"), "2");
    EXPECT_EQ(h.Info("x.3").path, h / "root/b/x");
    EXPECT_FALSE(h.Exists("data/Trash/directorysizes"));
}

// EINVAL is for the root itself, EXDEV for a path that is not below it, ENOTDIR for a link or a
// file where a real directory is needed, and ENOENT for a missing item. rootx/d/ is never created,
// yet EXDEV is expected, so the path is judged before the disk is asked. The dot-dot path does
// begin with the root's text but leads to outside/d, so comparing prefixes would not be enough.
TEST_P(TrashHome, RefusalsMoveNothing) {
    h.Dir("root/p/d");
    h.File("root/p/d/f");
    h.Dir("outside/d");
    h.File("outside/f");
    h.Link("root/p/link", h / "outside/d");
    h.Link("root/via", h / "outside");
    struct Case {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"the root itself", h / "root/", EINVAL},
        {"outside the root", h / "outside/d/", EXDEV},
        {"a prefix that is no name boundary", h / "rootx/d/", EXDEV},
        {"a dot-dot name", h / "root/p/../../outside/d/", EXDEV},
        {"a directory that is a link", h / "root/p/link/", ENOTDIR},
        {"a link on the way", h / "root/via/d/", ENOTDIR},
        {"a file past a link on the way", h / "root/via/f", ENOTDIR},
        {"a file named as a directory", h / "root/p/d/f/", ENOTDIR},
        {"missing", h / "root/p/nothing", ENOENT},
    };
    // All the refusals run on one tree, so the checks after the loop cover them together: a single
    // item moved, or a single info file left behind, fails the test.
    for (const Case& c : cases) {
        const platform::TrashResult r = Move(h / "root/", c.path);
        EXPECT_EQ(r.error, c.error) << c.name << ": " << r.reason;
        EXPECT_FALSE(r.reason.empty()) << c.name;
    }
    EXPECT_TRUE(h.Exists("root/p/d/f"));
    EXPECT_TRUE(h.Exists("outside/d"));
    EXPECT_TRUE(h.Exists("outside/f"));
    EXPECT_TRUE(h.Exists("root/p/link"));
    EXPECT_EQ(h.Listed("data/Trash/info"), 0);
    EXPECT_EQ(h.Listed("data/Trash/files"), 0);
}

TEST_P(TrashHome, UndoRefusesATakenPlaceAndAGoneItem) {
    h.Dir("root/d");
    h.File("root/f", "f");
    const platform::TrashResult d = Move(h / "root/", h / "root/d/");
    const platform::TrashResult f = Move(h / "root/", h / "root/f");
    ASSERT_EQ(d.error, 0) << d.reason;
    ASSERT_EQ(f.error, 0) << f.reason;
    // A plain rename of a directory onto a file would fail with ENOTDIR; EEXIST tells the caller
    // that the place is taken. The item and its info file must stay in the trash, so that the undo
    // can be tried again later.
    h.File("root/d", "a file in the directory's place");
    const platform::TrashResult taken = Restore(d.ticket);
    EXPECT_EQ(taken.error, EEXIST) << taken.reason;
    EXPECT_TRUE(h.Exists("data/Trash/files/d"));
    EXPECT_TRUE(h.Exists("data/Trash/info/d.trashinfo"));
    EXPECT_EQ(h.Read("root/d"), "a file in the directory's place");
    // The trash was emptied of f and something else got its name.
    h.File("data/another", "another");
    // The rename replaces files/f in one step and leaves its info file alone. The name in the
    // ticket therefore still exists in the trash, and ENOENT is right only if the undo checks that
    // it is the same item.
    ASSERT_EQ(rename((h / "data/another").c_str(), (h.Trash() + "/files/f").c_str()), 0);
    const platform::TrashResult gone = Restore(f.ticket);
    EXPECT_EQ(gone.error, ENOENT) << gone.reason;
    EXPECT_FALSE(h.Exists("root/f"));
}

// Bytes a file system takes in a name but a trash's Path= must encode; and bytes that are no
// UTF-8 at all.
TEST_P(TrashHome, NamesThatNeedEncodingComeBackByteForByte) {
    // The percent sign is itself encoded, as %25, or a reader would take it for the start of an
    // escape. The name with the bytes ff fe shows that names are handled as bytes and not as text.
    const std::string names[] = {"a b%c#d?e", "tab\there", "\xff\xfe-not-utf8", "caf\xc3\xa9",
                                 "plus+semi;colon:amp&eq="};
    for (const std::string& name : names) {
        h.File("root/" + name, name);
        const platform::TrashResult r = Move(h / "root/", h / ("root/" + name));
        ASSERT_EQ(r.error, 0) << r.reason;
        // Read before the undo, which removes the info file. The encoded form is checked as it
        // stands in the file, the path after decoding.
        const test::TrashInfo info = h.Info(r.ticket.name);
        EXPECT_TRUE(test::OnlyUriBytes(info.encoded)) << info.encoded;
        EXPECT_EQ(info.path, h / ("root/" + name));
        ASSERT_EQ(Restore(r.ticket).error, 0);
        EXPECT_EQ(h.Read("root/" + name), name);
    }
}

TEST_P(TrashHome, AnOrdinaryUserMovesWhatItMayAndNothingElse) {
    h.Dir("root/mine/d");
    h.File("root/mine/d/f");
    h.Dir("root/theirs/d");
    // root/theirs is left out here: taking d from it needs write permission on it, hence the
    // EACCES expected below. data is opened up because the trash is created inside it.
    h.Mode("root", 0777);
    h.Mode("root/mine", 0777);
    h.Mode("root/mine/d", 0777);  // a directory that changes parents has its ".." written
    h.Mode("data", 0777);
    const Resolve how = GetParam();
    // Privileges are dropped in the child only, so the test process keeps its own for the cases
    // that follow. The result comes back as a status: 10 if the first move failed, 11 if the
    // second was not refused with EACCES, 12 if the undo failed.
    const int status = test::RunInChild([&] {
        if (!test::DropPrivileges()) return test::kSkipped;
        const platform::TrashResult mine =
            platform::posix::MoveToTrash(h / "root/", h / "root/mine/d/", how);
        if (mine.error != 0) return test::Note("not moved: " + mine.reason, 10);
        const platform::TrashResult theirs =
            platform::posix::MoveToTrash(h / "root/", h / "root/theirs/d/", how);
        if (theirs.error != EACCES) return 11;
        if (platform::posix::RestoreFromTrash(mine.ticket, how).error != 0) return 12;
        return 0;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0) << test::SkipReason();
    EXPECT_TRUE(h.Exists("root/mine/d/f"));
    EXPECT_TRUE(h.Exists("root/theirs/d"));
    EXPECT_EQ(h.Listed("data/Trash/info"), 0);  // the refused move left no info file
}

}  // namespace
}  // namespace talvek
