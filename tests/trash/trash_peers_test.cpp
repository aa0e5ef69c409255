// The trash shared with other programs of its layout: what talvek-cli --trash moved, trash-cli's
// trash-list and trash-restore and gio's trash list see and put back; what trash-cli moved stays
// listed and restorable beside TALVEK's entries and Undo. The command line's exit status and
// failure lines too.

#include "platform/posix/trash.h"
#include "tests/support/command.h"
#include "tests/trash/trash_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace talvek {
namespace {

using test::CommandOutput;
using test::HomeTrash;

bool Have(const char* program) {
    return system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// `path` in single quotes for the shell (the tests' names hold no single quote).
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

int ExitStatus(const std::string& command) {
    const int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// gio's list shows every byte above ASCII as \xNN.
std::string GioShown(const std::string& path) {
    std::string shown;
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x80) {
            shown += c;
            continue;
        }
        char hex[5];
        snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        shown += hex;
    }
    return shown;
}

bool Lists(const std::string& listing, const std::string& path) {
    return listing.find(" " + path + "\n") != std::string::npos ||
           listing.find("\t" + path + "\n") != std::string::npos;
}

TEST(TrashCli, MovesEachItemAndSaysWhichFailed) {
    HomeTrash h;
    h.Dir("root/d/sub");
    h.File("root/f");
    const std::string cli = TALVEK_CLI;
    const std::string err = h / "err.txt";
    EXPECT_EQ(ExitStatus(cli + " --trash " + Quoted(h / "root/d/") + " " + Quoted(h / "root/f") +
                         " 2>" + Quoted(err)),
              0);
    EXPECT_FALSE(h.Exists("root/d"));
    EXPECT_FALSE(h.Exists("root/f"));
    EXPECT_EQ(h.Read("err.txt"), "");
    h.File("root/g");
    h.Link("root/dl", h / "root");
    EXPECT_EQ(
        ExitStatus(cli + " --trash " + Quoted(h / "root/missing") + " " + Quoted(h / "root/g") +
                   " " + Quoted(h / "root/dl/") + " / 2>" + Quoted(err)),
        1);
    EXPECT_FALSE(h.Exists("root/g"));  // the good one among the failures moved
    EXPECT_TRUE(h.Exists("root/dl"));
    const std::string lines = h.Read("err.txt");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    EXPECT_NE(lines.find(h / "root/missing: "), std::string::npos) << lines;
    EXPECT_NE(lines.find(h / "root/dl/: it is no longer a directory"), std::string::npos) << lines;
    EXPECT_EQ(ExitStatus(cli + " --trash 2>/dev/null"), 2);
}

TEST(TrashPeers, WhatTalvekMovedTheyListAndRestore) {
    if (!Have("trash-list") || !Have("trash-restore")) GTEST_SKIP() << "no trash-cli";
    HomeTrash h;
    const std::string dirName = "peer dir %#\xc3\xbc";
    const std::string fileName = "odd \xff\xfe name";
    h.Dir("root/" + dirName + "/sub");
    h.File("root/" + dirName + "/sub/f", "inside");
    h.File("root/" + fileName, "odd");
    const std::string cli = TALVEK_CLI;
    ASSERT_EQ(ExitStatus(cli + " --trash " + Quoted(h / ("root/" + dirName + "/")) + " " +
                         Quoted(h / ("root/" + fileName))),
              0);
    const std::string listed = CommandOutput("trash-list 2>/dev/null");
    EXPECT_TRUE(Lists(listed, h / ("root/" + dirName))) << listed;
    if (Have("gio") && Have("dbus-run-session") && Have("/usr/libexec/gvfsd-trash")) {
        const std::string gio = CommandOutput("dbus-run-session -- gio trash --list 2>/dev/null");
        EXPECT_TRUE(Lists(gio, GioShown(h / ("root/" + dirName)))) << gio;
        EXPECT_TRUE(Lists(gio, GioShown(h / ("root/" + fileName)))) << gio;
    }
    // trash-restore asks which of the items below a path to put back: the only one.
    ASSERT_EQ(
        ExitStatus("echo 0 | trash-restore " + Quoted(h / ("root/" + dirName)) + " >/dev/null"), 0);
    EXPECT_EQ(h.Read("root/" + dirName + "/sub/f"), "inside");
    EXPECT_FALSE(h.Exists("data/Trash/info/" + dirName + ".trashinfo"));
    // trash-cli reads a Path= that is no UTF-8 with replacement characters, so it would put the
    // file back under another name: only its listing is asked for.
    EXPECT_NE(listed.find(h / "root/odd "), std::string::npos) << listed;
    EXPECT_EQ(h.Listed("data/Trash/files"), 1);
}

TEST(TrashPeers, TheirEntriesStayBesideTalveksAndItsUndo) {
    if (!Have("trash-put") || !Have("trash-list")) GTEST_SKIP() << "no trash-cli";
    HomeTrash h;
    h.File("theirs/x", "theirs");
    h.File("root/x", "ours");
    h.Dir("root/d");
    ASSERT_EQ(ExitStatus("trash-put " + Quoted(h / "theirs/x")), 0);
    h.File("data/Trash/directorysizes", "4096 1700000000 foreign%20dir\n");
    const platform::TrashResult x = platform::MoveToTrash(h / "root/", h / "root/x");
    const platform::TrashResult d = platform::MoveToTrash(h / "root/", h / "root/d/");
    ASSERT_EQ(x.error, 0) << x.reason;
    ASSERT_EQ(d.error, 0) << d.reason;
    EXPECT_NE(x.ticket.name, "x");
    std::string listed = CommandOutput("trash-list 2>/dev/null");
    EXPECT_TRUE(Lists(listed, h / "theirs/x")) << listed;
    EXPECT_TRUE(Lists(listed, h / "root/x")) << listed;
    EXPECT_TRUE(Lists(listed, h / "root/d")) << listed;
    EXPECT_NE(h.Read("data/Trash/directorysizes").find("4096 1700000000 foreign%20dir\n"),
              std::string::npos);

    ASSERT_EQ(platform::RestoreFromTrash(x.ticket).error, 0);
    ASSERT_EQ(platform::RestoreFromTrash(d.ticket).error, 0);
    EXPECT_EQ(h.Read("root/x"), "ours");
    EXPECT_EQ(h.Read("data/Trash/directorysizes"), "4096 1700000000 foreign%20dir\n");
    listed = CommandOutput("trash-list 2>/dev/null");
    EXPECT_TRUE(Lists(listed, h / "theirs/x")) << listed;
    EXPECT_FALSE(Lists(listed, h / "root/x")) << listed;
    ASSERT_EQ(ExitStatus("echo 0 | trash-restore " + Quoted(h / "theirs") + " >/dev/null"), 0);
    EXPECT_EQ(h.Read("theirs/x"), "theirs");
}

}  // namespace
}  // namespace talvek
