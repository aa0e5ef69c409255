// The system side of Explore and Console on real directories and with stand-in helper programs
// (Clear and Delete: clear_dir_test.cpp).

#include "platform/posix/launch.h"
#include "platform/shell.h"
#include "tests/actions/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace talvek {
namespace {

using platform::OpenInFileManager;
using platform::StartTerminalIn;
using test::Scratch;
using test::StandIns;
using Lines = std::vector<std::string>;

// The folder has characters a shell or a D-Bus text argument would take apart.
const std::string kAwkwardName = "it's a \"dir\" $(x) \\ %41;";

TEST(OpenInFileManager, AsksTheFileManagerServiceFirst) {
    StandIns bin;
    Scratch s;
    s.Dir(kAwkwardName);
    bin.Add("gdbus");
    bin.Add("xdg-open");
    ASSERT_EQ(OpenInFileManager(s / (kAwkwardName + "/")), 0);
    const Lines log = bin.Log("gdbus");
    ASSERT_EQ(log.size(), 13u);
    EXPECT_EQ(
        Lines(log.begin() + 1, log.end()),
        (Lines{"call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
               "--object-path", "/org/freedesktop/FileManager1", "--method",
               "org.freedesktop.FileManager1.ShowFolders",
               "['file://" + s.root() + "it%27s%20a%20%22dir%22%20%24%28x%29%20%5C%20%2541%3B/']",
               "''"}));
    EXPECT_FALSE(bin.Ran("xdg-open"));
}

TEST(OpenInFileManager, FallsBackToXdgOpenWithThePathAsOneArgument) {
    Scratch s;
    s.Dir(kAwkwardName);
    const std::string dir = s / (kAwkwardName + "/");
    for (const bool haveGdbus : {false, true}) {
        StandIns bin;
        if (haveGdbus) bin.Add("gdbus", 1);  // no session bus, or no such service
        bin.Add("xdg-open");
        EXPECT_EQ(OpenInFileManager(dir), 0);
        // xdg-open runs in our own working directory; the folder is its only argument.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(bin.Log("xdg-open"), (Lines{cwd, dir})) << haveGdbus;
    }
}

TEST(OpenInFileManager, ReportsTheHelpersExitStatusOrErrno) {
    Scratch s;
    s.Dir("d");
    {
        StandIns bin;
        bin.Add("xdg-open", 3);  // "no method available for opening"
        EXPECT_EQ(OpenInFileManager(s / "d/"), 3);
    }
    {
        StandIns bin;  // neither gdbus nor xdg-open
        EXPECT_EQ(OpenInFileManager(s / "d/"), ENOENT);
    }
    {
        StandIns bin;
        bin.Add("xdg-open");
        EXPECT_EQ(OpenInFileManager(s / "gone/"), ENOENT);
        EXPECT_FALSE(bin.Ran("xdg-open"));
    }
}

TEST(OpenInFileManager, ServesTheCallersEventsWhileTheHelperRuns) {
    Scratch s;
    s.Dir("d");
    StandIns bin;
    {
        // A slow helper: the caller's idle work runs meanwhile, about every 10 ms.
        std::ofstream script(bin.dir() + "xdg-open");
        script << "#!/bin/sh\n/bin/sleep 0.3\nexit 0\n";
    }
    chmod((bin.dir() + "xdg-open").c_str(), 0755);
    int idles = 0;
    EXPECT_EQ(OpenInFileManager(s / "d/", [&] { ++idles; }), 0);
    EXPECT_GE(idles, 10);
}

TEST(StartTerminalIn, StartsInTheDirectoryByTheDocumentedOrder) {
    Scratch s;
    s.Dir(kAwkwardName);
    const std::string dir = s / (kAwkwardName + "/");
    const std::string cwd = s / kAwkwardName;  // pwd prints no trailing '/'
    struct Case {
        const char* why;
        std::vector<const char*> present;
        const char* terminal;  // $TERMINAL, or nullptr
        const char* expected;
    };
    const Case cases[] = {
        {"$TERMINAL first", {"x-terminal-emulator", "xterm", "my-term"}, "my-term", "my-term"},
        {"then x-terminal-emulator",
         {"xterm", "x-terminal-emulator"},
         nullptr,
         "x-terminal-emulator"},
        {"then the list in order", {"xterm", "konsole"}, nullptr, "konsole"},
        {"an empty $TERMINAL counts as unset", {"xterm"}, "", "xterm"},
    };
    for (const Case& c : cases) {
        StandIns bin;
        for (const char* p : c.present) bin.Add(p);
        if (c.terminal != nullptr) setenv("TERMINAL", c.terminal, 1);
        EXPECT_EQ(StartTerminalIn(dir), 0) << c.why;
        EXPECT_EQ(bin.Log(c.expected), Lines{cwd}) << c.why;
    }
}

TEST(StartTerminalIn, ReportsAMissingProgramOrDirectory) {
    Scratch s;
    s.Dir("d");
    {
        StandIns bin;
        EXPECT_EQ(StartTerminalIn(s / "d/"), ENOENT);
        setenv("TERMINAL", "not-there", 1);
        bin.Add("xterm");  // $TERMINAL is the user's choice: no quiet fallback
        EXPECT_EQ(StartTerminalIn(s / "d/"), ENOENT);
    }
    StandIns bin;
    bin.Add("xterm");
    EXPECT_EQ(StartTerminalIn(s / "gone/"), ENOENT);
    s.File("file");
    EXPECT_EQ(StartTerminalIn(s / "file"), ENOTDIR);
    EXPECT_FALSE(bin.Ran("xterm"));
}

TEST(Launch, ReportsExecFailuresAndSignals) {
    using platform::posix::Launch;
    using platform::posix::LaunchWait;
    Scratch s;
    s.File("not-executable", "#!/bin/sh\n");
    EXPECT_EQ(Launch({{s / "not-executable"}, {}}, LaunchWait::Start), EACCES);
    s.File("bad-interpreter", "#!/nonexistent/sh\n");
    chmod((s / "bad-interpreter").c_str(), 0755);
    EXPECT_EQ(Launch({{s / "bad-interpreter"}, {}}, LaunchWait::Exit), ENOENT);
    s.File("killed", "#!/bin/sh\nkill -TERM $$\n");
    chmod((s / "killed").c_str(), 0755);
    EXPECT_EQ(Launch({{s / "killed"}, {}}, LaunchWait::Exit), 128 + 15);
    // A caller that ignores SIGCHLD still gets the exit status.
    s.File("three", "#!/bin/sh\nexit 3\n");
    chmod((s / "three").c_str(), 0755);
    const auto old = signal(SIGCHLD, SIG_IGN);
    EXPECT_EQ(Launch({{s / "three"}, {}}, LaunchWait::Exit), 3);
    signal(SIGCHLD, old);
}

}  // namespace
}  // namespace talvek
