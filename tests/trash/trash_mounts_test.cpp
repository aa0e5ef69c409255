// Items on another file system than the home trash's: a tmpfs mounted in a mount namespace of the
// child's own. Which of the top directory's trashes takes the item (.Trash/$uid only under a
// sticky .Trash that is no link, else .Trash-$uid), Path= relative to the top directory, and the
// refusals where no trash can be used there or the item is the mount point: nothing moves.

#include "tests/support/command.h"
#include "tests/trash/trash_fixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace talvek {
namespace {

using platform::posix::Resolve;
using test::HomeTrash;

bool IsThere(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

struct TopCase {
    const char* name;
    const char* shared;       // what $topdir/.Trash is: "", "sticky", "plain", "link"
    bool unprivileged;        // moved by nobody, who may not write in the top directory
    const char* expectTrash;  // relative to the top directory; empty: refused
};

void PrintTo(const TopCase& c, std::ostream* os) { *os << c.name; }

class TrashTopdir : public testing::TestWithParam<TopCase> {};

INSTANTIATE_TEST_SUITE_P(Forms, TrashTopdir,
                         testing::Values(TopCase{"NoSharedTrash", "", false, ".Trash-0"},
                                         TopCase{"StickyShared", "sticky", false, ".Trash/0"},
                                         TopCase{"SharedNotSticky", "plain", false, ".Trash-0"},
                                         TopCase{"SharedIsALink", "link", false, ".Trash-0"},
                                         TopCase{"NoTrashCanBeMade", "", true, ""},
                                         TopCase{"StickySharedForAnOrdinaryUser", "sticky", true,
                                                 ".Trash/65534"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs in the child, with the tmpfs mounted at `top`; a failure is noted for the parent.
int MoveOnTmpfs(const TopCase& c, const std::string& top) {
    const std::string shared = top + "/.Trash";
    if (std::string(c.shared) == "sticky")
        mkdir(shared.c_str(), 01777), chmod(shared.c_str(), 01777);
    if (std::string(c.shared) == "plain") mkdir(shared.c_str(), 0777), chmod(shared.c_str(), 0777);
    if (std::string(c.shared) == "link") {
        mkdir((top + "/elsewhere").c_str(), 01777);
        chmod((top + "/elsewhere").c_str(), 01777);
        symlink("elsewhere", shared.c_str());
    }
    mkdir((top + "/p").c_str(), 0777);
    mkdir((top + "/p/d").c_str(), 0777);
    chmod((top + "/p").c_str(), 0777);
    chmod((top + "/p/d").c_str(), 0777);
    if (c.unprivileged && !test::DropPrivileges()) return test::kSkipped;
    const platform::TrashResult r =
        platform::posix::MoveToTrash(top + "/", top + "/p/d/", Resolve::Kernel);
    const std::string expect = c.expectTrash;
    if (expect.empty()) {
        if (r.error == 0) return test::Note("moved to " + r.ticket.trash, 10);
        if (!IsThere(top + "/p/d")) return test::Note("the item is gone", 11);
        test::Skip(r.reason);  // the reason, for the parent to show
        return 0;
    }
    if (r.error != 0) return test::Note(r.reason, 12);
    if (r.ticket.trash != top + "/" + expect) return test::Note("into " + r.ticket.trash, 13);
    const test::TrashInfo info = test::ReadInfo(r.ticket.trash, "d");
    if (info.path != "p/d") return test::Note("Path=" + info.encoded, 14);
    // trash-cli finds the top directory's trash and reads the relative Path= as we mean it.
    const std::string listed = test::CommandOutput("trash-list 2>/dev/null");
    if (system("command -v trash-list >/dev/null") == 0 &&
        listed.find(" " + top + "/p/d\n") == std::string::npos)
        return test::Note("trash-list: " + listed, 17);
    if (IsThere(top + "/elsewhere/0") || IsThere(top + "/elsewhere/65534"))
        return test::Note("the link was followed", 15);
    const platform::TrashResult back = platform::posix::RestoreFromTrash(r.ticket, Resolve::Kernel);
    if (back.error != 0 || !IsThere(top + "/p/d")) return test::Note(back.reason, 16);
    return 0;
}

TEST_P(TrashTopdir, TheTopDirectorysTrashTakesIt) {
    HomeTrash h;
    h.Mode("data", 0777);
    h.Dir("top");
    const std::string top = h / "top";
    const TopCase& c = GetParam();
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount("none", top.c_str(), "tmpfs", 0, "mode=0755") != 0)
            return test::Skip("no tmpfs mount here");
        return MoveOnTmpfs(c, top);
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0) << test::SkipReason();
    if (std::string(c.expectTrash).empty()) {
        EXPECT_NE(test::SkipReason().find(".Trash-65534"), std::string::npos) << test::SkipReason();
    }
    EXPECT_EQ(h.Listed("data/Trash/files"), 0);  // never the home trash across file systems
}

TEST(TrashMountPoint, IsRefused) {
    HomeTrash h;
    h.Dir("root/m");
    const std::string m = h / "root/m";
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount("none", m.c_str(), "tmpfs", 0, "mode=0755") != 0)
            return test::Skip("no tmpfs mount here");
        const platform::TrashResult r =
            platform::posix::MoveToTrash(h / "root/", m + "/", Resolve::Kernel);
        return r.error == EBUSY && IsThere(m) ? 0 : test::Note(r.reason, 1);
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0) << test::SkipReason();
}

}  // namespace
}  // namespace talvek
