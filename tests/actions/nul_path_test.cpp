// A path holding a NUL byte (a row of an opened file made to hold one) reaches no action: the
// system would read "a\0b" as "a" and act on another directory. Every action refuses it with
// EINVAL before it touches anything or starts any program.

#include "platform/platform.h"
#include "platform/posix/clear_dir.h"
#include "platform/shell.h"
#include "tests/actions/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace talvek {
namespace {

using platform::posix::Resolve;
using test::Scratch;
using test::StandIns;

const std::string kNul(1, '\0');

TEST(NulPath, ClearAndDeleteActOnNothing) {
    for (const Resolve how : {Resolve::Kernel, Resolve::Walk}) {
        Scratch s;
        s.File("root/a/keep");
        s.Dir("root/e");
        s.File("root/top");
        const std::string root = s / "root/";
        const struct {
            std::string root, dir;
        } cases[] = {
            {root, root + "a" + kNul + "b/"},
            {root, root + "a/" + kNul},
            {root + kNul, root + kNul + "a/"},
            {root, root.substr(0, root.size() - 1) + kNul + "/"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(platform::posix::DeleteFilesIn(c.root, c.dir, how), EINVAL);
            EXPECT_EQ(platform::posix::RemoveEmptyDirectory(c.root, c.dir, how), EINVAL);
        }
        EXPECT_EQ(platform::DeleteFilesIn(root, root + "a" + kNul + "b/"), EINVAL);
        EXPECT_EQ(platform::RemoveEmptyDirectory(root, root + "e" + kNul + "x/"), EINVAL);
        EXPECT_TRUE(s.Exists("root/a/keep"));
        EXPECT_TRUE(s.Exists("root/e"));
        EXPECT_TRUE(s.Exists("root/top"));
    }
}

TEST(NulPath, NoProgramIsStartedAndNoWalkEntersTheCutPath) {
    Scratch s;
    s.File("d/f");
    const std::string cut = s / ("d" + kNul + "x/");
    StandIns bin;
    for (const char* p : {"gdbus", "xdg-open", "x-terminal-emulator"}) bin.Add(p);
    EXPECT_EQ(platform::OpenInFileManager(cut), EINVAL);
    EXPECT_EQ(platform::StartTerminalIn(cut), EINVAL);
    for (const char* p : {"gdbus", "xdg-open", "x-terminal-emulator"}) EXPECT_FALSE(bin.Ran(p));
    // A rescan enters its directory as a root.
    platform::DirCursor cursor;
    const auto r = cursor.EnterRoot(cut);
    EXPECT_EQ(r.status, platform::DirCursor::Status::Failed);
    EXPECT_EQ(r.error, EINVAL);
    cursor.Leave();
}

}  // namespace
}  // namespace talvek
