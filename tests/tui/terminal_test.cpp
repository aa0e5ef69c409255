// talvek-cli --browse in a real terminal (tmux): what it shows of a generated tree against the
// engine's own figures, the keys, rescan, Clear and Delete with their questions, resizing, an
// escape sequence in a name, and the terminal given back on every way out.
#include "scan/dir_files.h"
#include "scan/walk.h"
#include "tests/support/temp_tree.h"
#include "tests/tui/tmux.h"
#include "tui/size_text.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#ifndef TALVEK_CLI
#error "TALVEK_CLI names the binary under test"
#endif

namespace talvek {
namespace {

using test::Tmux;

constexpr size_t kNameColumn = 46;  // at 120 columns every column is shown
const std::string kEscName = "esc\x1b[31mred";

bool HaveTmux() { return system("tmux -V > /dev/null 2>&1") == 0; }

// root: big/ (3 MiB, and inner/ with 1 MiB), mid/ (2 MiB), small/ (1 KiB), empty/, and a
// directory whose name holds an escape sequence (512 bytes).
struct Tree {
    test::TempTree t;
    Tree() {
        t.File("big/file", 3 << 20);
        t.File("big/inner/file", 1 << 20);
        t.File("mid/file", 2 << 20);
        t.File("small/file", 1024);
        t.Dir("empty");
        t.File(kEscName + "/file", 512);
    }
    // The engine's tree size of each directory, by its path.
    std::map<std::string, int64_t> Figures() const {
        ScanState state;
        Walk(state, t.root(), 1, [] {});
        std::map<std::string, int64_t> sizes;
        for (size_t i = 0; i < state.Dirs.size(); ++i)
            sizes[state.Dirs.path(i)] = state.Dirs.at(i).dirsize;
        return sizes;
    }
};

std::vector<std::string> Rows(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

struct Shown {
    std::string tree, name;
};

// The entry lines of a screen at 120 columns: tree size and name.
std::vector<Shown> Lines(const std::string& screen) {
    const std::vector<std::string> rows = Rows(screen);
    std::vector<Shown> lines;
    for (size_t i = 2; i + 1 < rows.size(); ++i) {
        if (rows[i].size() <= kNameColumn || rows[i].find('[') == std::string::npos) continue;
        std::string tree = rows[i].substr(0, 8);
        tree.erase(0, tree.find_first_not_of(' '));
        lines.push_back({tree, rows[i].substr(kNameColumn)});
    }
    return lines;
}

std::vector<std::string> Names(const std::string& screen) {
    std::vector<std::string> names;
    for (const Shown& s : Lines(screen)) names.push_back(s.name);
    return names;
}

std::vector<std::string> Browse(const std::string& root, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {"env", "LANG=C.UTF-8", "NO_COLOR=1", TALVEK_CLI, "--browse"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(root);
    return argv;
}

class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

TEST_F(Terminal, ShowsTheEngineFiguresLargestFirstAndNamesEscaped) {
    Tree tree;
    Tmux tmux(Browse(tree.t.root()), 120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
    screen = tmux.Screen();
    const auto figures = tree.Figures();
    const std::string escShown = "esc\\x1b[31mred";
    EXPECT_EQ(Names(screen), (std::vector<std::string>{"big", "mid", "small", escShown, "empty"}))
        << screen;
    const std::map<std::string, std::string> pathOf = {{"big", "big/"},
                                                       {"mid", "mid/"},
                                                       {"small", "small/"},
                                                       {escShown, kEscName + "/"},
                                                       {"empty", "empty/"}};
    for (const Shown& s : Lines(screen))
        EXPECT_EQ(s.tree, tui::SizeText(figures.at(tree.t.root() + pathOf.at(s.name)), false))
            << s.name;
    const std::string total = tui::SizeText(figures.at(tree.t.root()), false);
    EXPECT_NE(Rows(screen)[0].find("Total " + total), std::string::npos) << screen;
    EXPECT_NE(Rows(screen)[0].find(tree.t.root()), std::string::npos) << screen;
    // The walk's largest files, kinds and ages.
    tmux.Keys({"f"});
    ASSERT_TRUE(tmux.WaitForText("Largest files of the scan", &screen)) << screen;
    EXPECT_NE(screen.find("3.00 MiB  " + tree.t.root() + "big/file"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(none)             5   6.00 MiB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("< 1 day            5   6.00 MiB"), std::string::npos) << screen;
    tmux.Keys({"x", "q"});
    ASSERT_TRUE(tmux.WaitForExit());
    EXPECT_EQ(tmux.ExitStatus(), 0);
}

TEST_F(Terminal, EntersGoesUpSortsAndShowsDetails) {
    Tree tree;
    Tmux tmux(Browse(tree.t.root(), {"--si"}), 120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
    tmux.Keys({"Enter"});  // into big: its file (3 MiB) and inner
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) {
            return Names(s) == std::vector<std::string>{"file", "inner"};
        },
        &screen))
        << screen;
    EXPECT_NE(Rows(screen)[0].find("big/"), std::string::npos);
    EXPECT_EQ(Lines(screen)[0].tree, "3.15 MB");  // --si: 3,145,728 bytes
    EXPECT_EQ(Lines(screen)[1].tree, "1.05 MB");
    tmux.Keys({"h"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Names(s).size() == 5; }, &screen))
        << screen;
    tmux.Keys({"n"});
    const std::string escShown = "esc\\x1b[31mred";
    ASSERT_TRUE(tmux.WaitFor(
        [&](const std::string& s) {
            return Names(s) == std::vector<std::string>{"big", "empty", escShown, "mid", "small"};
        },
        &screen))
        << screen;
    tmux.Keys({"n"});
    ASSERT_TRUE(tmux.WaitFor(
        [&](const std::string& s) {
            return Names(s) == std::vector<std::string>{"small", "mid", escShown, "empty", "big"};
        },
        &screen))
        << screen;
    tmux.Keys({"End", "i"});  // big, the last line now
    ASSERT_TRUE(tmux.WaitForText("Directories below: 1", &screen)) << screen;
    screen = tmux.Screen();
    EXPECT_NE(screen.find("4,194,304 bytes"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Path:   " + tree.t.root() + "big/"), std::string::npos) << screen;
    tmux.Keys({"x", "?"});
    ASSERT_TRUE(tmux.WaitForText("sort by root size", &screen)) << screen;
    tmux.Keys({"x", "q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

TEST_F(Terminal, RescanShowsWhatChangedOnDisk) {
    Tree tree;
    Tmux tmux(Browse(tree.t.root()), 120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
    tree.t.File("small/more", 5 << 20);
    tmux.Keys({"j", "j", "r"});  // small
    ASSERT_TRUE(tmux.WaitForText("Rescanned small: +5.00 MiB", &screen)) << screen;
    screen = tmux.Screen();
    ASSERT_FALSE(Lines(screen).empty());
    EXPECT_EQ(Lines(screen)[0].name, "small") << screen;
    EXPECT_EQ(Lines(screen)[0].tree, tui::SizeText((5 << 20) + 1024, false)) << screen;
    EXPECT_NE(Rows(screen)[0].find("Total " + tui::SizeText((11 << 20) + 1536, false)),
              std::string::npos)
        << screen;
    // The f box: the largest files follow the rescan; kinds and ages say they are the walk's.
    tmux.Keys({"f"});
    ASSERT_TRUE(tmux.WaitForText("Largest files of the scan (rescans followed)", &screen))
        << screen;
    EXPECT_NE(screen.find("5.00 MiB  " + tree.t.root() + "small/more"), std::string::npos)
        << screen;
    EXPECT_NE(
        screen.find("Kinds and ages as of the walk; rescanned since: " + tree.t.root() + "small/"),
        std::string::npos)
        << screen;
    tmux.Keys({"x", "q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

TEST_F(Terminal, ClearAndDeleteAskFirstAndRefuseWhatTheWindowRefuses) {
    Tree tree;
    Tmux tmux(Browse(tree.t.root()), 120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
    tmux.Keys({"j", "j", "c"});  // small
    ASSERT_TRUE(
        tmux.WaitForText("Do you want to CLEAR folder:" + tree.t.root() + "small/", &screen))
        << screen;
    tmux.Keys({"n"});
    ASSERT_TRUE(tmux.WaitForText("Nothing done", &screen)) << screen;
    EXPECT_TRUE(Exists(tree.t / "small/file"));
    tmux.Keys({"c"});
    ASSERT_TRUE(tmux.WaitForText("CLEAR folder:", &screen)) << screen;
    tmux.Keys({"y"});
    ASSERT_TRUE(tmux.WaitForText("Cleared and rescanned small: -1.00 KiB", &screen)) << screen;
    EXPECT_FALSE(Exists(tree.t / "small/file"));
    EXPECT_TRUE(Exists(tree.t / "small"));
    // Delete removes only an empty directory.
    tmux.Keys({"Home", "d"});
    ASSERT_TRUE(tmux.WaitForText("Do you want to DELETE folder:" + tree.t.root() + "big/", &screen))
        << screen;
    tmux.Keys({"y"});
    ASSERT_TRUE(
        tmux.WaitForText("Can't DELETE or Not EMPTY folder:" + tree.t.root() + "big/", &screen))
        << screen;
    EXPECT_TRUE(Exists(tree.t / "big/file"));
    tmux.Keys({"End", "d"});  // small, now empty, sorts last (with empty: by name after it)
    ASSERT_TRUE(tmux.WaitForText("DELETE folder:" + tree.t.root() + "small/", &screen)) << screen;
    tmux.Keys({"y"});
    ASSERT_TRUE(tmux.WaitForText("Deleted small: gone", &screen)) << screen;
    EXPECT_FALSE(Exists(tree.t / "small"));
    EXPECT_EQ(Names(tmux.Screen()),
              (std::vector<std::string>{"big", "mid", "esc\\x1b[31mred", "empty"}));
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

// Move to Trash with the window's question and its undo, into a trash inside the tree's own file
// system.
TEST_F(Terminal, MovesToTheTrashAndPutsBack) {
    Tree tree;
    Tmux tmux({"env", "LANG=C.UTF-8", "XDG_DATA_HOME=" + tree.t.root() + "xdg", TALVEK_CLI,
               "--browse", tree.t.root()},
              120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
    tmux.Keys({"j", "x"});  // mid
    ASSERT_TRUE(tmux.WaitForText("Frees once the trash is emptied:", &screen)) << screen;
    EXPECT_NE(screen.find("Do you want to move to the trash:"), std::string::npos) << screen;
    EXPECT_NE(screen.find(tree.t.root() + "mid/"), std::string::npos) << screen;
    tmux.Keys({"y"});
    ASSERT_TRUE(tmux.WaitForText("Moved to the trash (u puts it back): mid: gone", &screen))
        << screen;
    EXPECT_FALSE(Exists(tree.t / "mid"));
    EXPECT_TRUE(Exists(tree.t / "xdg/Trash/files/mid/file"));
    EXPECT_EQ(Names(tmux.Screen()),
              (std::vector<std::string>{"big", "small", "esc\\x1b[31mred", "empty"}));
    tmux.Keys({"u"});
    ASSERT_TRUE(tmux.WaitForText("Put back from the trash", &screen)) << screen;
    EXPECT_TRUE(Exists(tree.t / "mid/file"));
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) { return !Names(s).empty() && Names(s)[1] == "mid"; }, &screen))
        << screen;
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

TEST_F(Terminal, RedrawsAtEverySize) {
    Tree tree;
    tree.t.Dir("a-directory-name-long-enough-to-need-cutting-at-forty-columns");
    Tmux tmux(Browse(tree.t.root()), 120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
    tmux.Resize(40, 10);
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) {
            const auto rows = Rows(s);
            return rows.size() == 10 && rows[9].find("q quit") != std::string::npos &&
                   s.find("a-direc") != std::string::npos;
        },
        &screen))
        << screen << Rows(screen).size();
    screen = tmux.Screen();
    const auto rows = Rows(screen);
    EXPECT_NE(screen.find("a-direc\xE2\x80\xA6"
                          "columns"),
              std::string::npos)
        << screen;                                                 // cut
    EXPECT_EQ(screen.find("Share"), std::string::npos) << screen;  // no bars at 40 columns
    EXPECT_NE(rows[2].find("big"), std::string::npos) << screen;
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) {
            return Rows(s).size() == 24 && s.find("Share") != std::string::npos;
        },
        &screen))
        << screen;
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

// q, Ctrl-C, SIGTERM and SIGHUP: the pane is back in its normal screen with the cursor shown.
TEST_F(Terminal, GivesTheTerminalBackOnEveryWayOut) {
    Tree tree;
    struct Way {
        const char* name;
        std::string key;
        int signal;
        int status;
    };
    const Way ways[] = {{"q", "q", 0, 0},
                        {"Ctrl-C", "C-c", 0, 0},
                        {"SIGTERM", "", SIGTERM, 143},
                        {"SIGHUP", "", SIGHUP, 129}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Tmux tmux(Browse(tree.t.root()), 100, 25);
        std::string screen;
        ASSERT_TRUE(tmux.WaitForBrowser(&screen)) << screen;
        EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
        EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0");
        if (way.signal) {
            ASSERT_GT(tmux.Pid(), 0);
            ASSERT_EQ(kill(tmux.Pid(), way.signal), 0);
        } else {
            tmux.Keys({way.key});
        }
        ASSERT_TRUE(tmux.WaitForExit());
        EXPECT_EQ(tmux.ExitStatus(), way.status);
        EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
        EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
    }
}

// Two saves compared: old, new and change, largest growth first, new and gone marked; the
// actions are not offered on saved scans.
TEST_F(Terminal, ComparesTwoSavesByGrowth) {
    Tree tree;
    const std::string saves = tree.t.root() + "saves-";
    const auto save = [&](const std::string& file) {
        const std::string command = std::string(TALVEK_CLI) + " --save " + file + " --exclude " +
                                    "'saves-*' " + tree.t.root() + " > /dev/null 2>&1";
        ASSERT_EQ(system(command.c_str()), 0) << command;
    };
    save(saves + "old");
    tree.t.File("mid/more", 5 << 20);
    ASSERT_EQ(unlink((tree.t / "small/file").c_str()), 0);
    ASSERT_EQ(rmdir((tree.t / "small").c_str()), 0);
    tree.t.File("fresh/file", 1 << 20);
    save(saves + "new");
    Tmux tmux(
        {"env", "LANG=C.UTF-8", TALVEK_CLI, "--browse", "--diff", saves + "old", saves + "new"},
        120, 30);
    // The whole frame, not its first lines: a capture may fall between the writes of a frame.
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) {
            return s.find("Total") != std::string::npos &&
                   s.find("small (gone)") != std::string::npos &&
                   s.find("-1.00 KiB") != std::string::npos;
        },
        &screen))
        << screen;
    const std::vector<std::string> rows = Rows(screen);
    ASSERT_GT(rows.size(), 9u);
    EXPECT_NE(rows[1].find("Old      New    Change"), std::string::npos) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("2.00 MiB 7.00 MiB +5.00 MiB")) << rows[2];
    EXPECT_NE(rows[2].find(" mid"), std::string::npos) << rows[2];
    EXPECT_TRUE(rows[3].starts_with("     0 B 1.00 MiB +1.00 MiB")) << rows[3];
    EXPECT_NE(rows[3].find("fresh (new)"), std::string::npos) << rows[3];
    // Unchanged ones by size, then the shrunk: small, gone, last.
    tmux.Keys({"c"});
    ASSERT_TRUE(tmux.WaitForText("not on a saved scan", &screen)) << screen;
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

// A walked directory's own files, read from the disk when it is shown: among its subdirectories
// by size, with the sizes the engine lists; x moves a file to the trash with the window's
// question, the directory rescanned after, and u puts it back.
TEST_F(Terminal, ListsADirectorysFilesAndMovesOneToTheTrash) {
    Tree tree;
    tree.t.File("top.iso", 5 << 20);
    tree.t.File("notes.txt", 2500);
    Tmux tmux({"env", "LANG=C.UTF-8", "NO_COLOR=1", "XDG_DATA_HOME=" + tree.t.root() + "xdg",
               TALVEK_CLI, "--browse", "--exclude", "xdg", tree.t.root()},
              120, 30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return Names(s).size() == 7; }, &screen))
        << screen;
    // The engine's listing of the same directory, and its directories' figures.
    ScanState state;
    state.Options.excludes = {"xdg"};
    Walk(state, tree.t.root(), 1, [] {});
    const DirFiles files = ListDirFiles(DirScopeOf(state, state.Dirs.slots().back().path), {});
    ASSERT_EQ(files.files.size(), 2u);
    std::map<std::string, std::string> expected;
    for (const DirFile& f : files.files)
        expected[std::string(files.Name(f))] = tui::SizeText(f.size, false);
    const auto figures = tree.Figures();
    for (const char* dir : {"big", "mid", "small", "empty"})
        expected[dir] = tui::SizeText(figures.at(tree.t.root() + dir + "/"), false);
    const std::vector<Shown> lines = Lines(screen);
    EXPECT_EQ(Names(screen), (std::vector<std::string>{"top.iso", "big", "mid", "notes.txt",
                                                       "small", "esc\\x1b[31mred", "empty"}))
        << screen;
    for (const Shown& s : lines) {
        ASSERT_EQ(expected.count(s.name), s.name.starts_with("esc") ? 0u : 1u) << s.name;
        if (expected.count(s.name)) {
            EXPECT_EQ(s.tree, expected.at(s.name)) << s.name;
        }
    }
    EXPECT_NE(Rows(screen)[2].find("   file top.iso"), std::string::npos) << screen;
    // x on the file: the question names it and what it frees.
    tmux.Keys({"x"});
    ASSERT_TRUE(tmux.WaitForText("Frees once the trash is emptied:", &screen)) << screen;
    EXPECT_NE(screen.find("Do you want to move to the trash:"), std::string::npos) << screen;
    EXPECT_NE(screen.find(tree.t.root() + "top.iso"), std::string::npos) << screen;
    tmux.Keys({"y"});
    ASSERT_TRUE(tmux.WaitForText("Moved top.iso to the trash (u puts it back); rescanned", &screen))
        << screen;
    EXPECT_NE(screen.find("-5.00 MiB"), std::string::npos) << screen;
    EXPECT_FALSE(Exists(tree.t / "top.iso"));
    EXPECT_TRUE(Exists(tree.t / "xdg/Trash/files/top.iso"));
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) { return Names(s).size() == 6 && Names(s)[0] == "big"; }, &screen))
        << screen;
    EXPECT_NE(Rows(screen)[0].find("Total " + tui::SizeText((6 << 20) + 1536 + 2500, false)),
              std::string::npos)
        << screen;
    tmux.Keys({"u"});
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) { return !Names(s).empty() && Names(s)[0] == "top.iso"; },
        &screen))
        << screen;
    EXPECT_TRUE(Exists(tree.t / "top.iso"));
    // c and d act on directories only.
    tmux.Keys({"Home", "c"});
    ASSERT_TRUE(tmux.WaitForText("x moves a file to the trash", &screen)) << screen;
    EXPECT_TRUE(Exists(tree.t / "top.iso"));
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitForExit());
}

// i on a subdirectory walks its subtree again for the kinds and ages of its files, with its
// progress in a box that q or Esc stops.
TEST_F(Terminal, DetailsOfASubdirectoryCountItsKindsAndAges) {
    test::TempTree t;
    t.File("sub/disc.iso", 3 << 20);
    t.File("sub/inner/a.txt", 1 << 20);
    t.File("sub/inner/b.TXT", 24);
    t.File("other/c.txt", 5 << 20);  // not below sub
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 50; ++j)
            t.Dir("sub/many/" + std::to_string(i) + "/" + std::to_string(j));
    Tmux tmux(Browse(t.root(), {"--threads", "1"}), 120, 40);
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) {
            return Names(s) == std::vector<std::string>{"other", "sub"};
        },
        &screen))
        << screen;
    tmux.Keys({"j", "i"});
    ASSERT_TRUE(tmux.WaitForText("Ages           files      bytes", &screen)) << screen;
    EXPECT_NE(screen.find("Name:   sub"), std::string::npos) << screen;
    EXPECT_NE(screen.find(".iso               1   3.00 MiB"), std::string::npos) << screen;
    EXPECT_NE(screen.find(".txt               2   1.00 MiB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("< 1 day            3   4.00 MiB"), std::string::npos) << screen;
    tmux.Keys({"x"});
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) { return s.find("Kinds ") == std::string::npos; }, &screen))
        << screen;
    // Stopped while it walks: the key is there before the first look at the walk's progress
    // (1,000 directories on one thread: a walk of milliseconds), which it stops.
    for (const char* key : {"Escape", "q"}) {
        SCOPED_TRACE(key);
        tmux.Keys({"i", key});
        ASSERT_TRUE(tmux.WaitForText("Kinds and ages not counted: stopped", &screen)) << screen;
        EXPECT_EQ(screen.find("Counting"), std::string::npos) << screen;
        tmux.Keys({"j"});  // the message goes with the next key
        ASSERT_TRUE(tmux.WaitFor(
            [](const std::string& s) { return s.find("not counted") == std::string::npos; },
            &screen))
            << screen;
    }
    tmux.Keys({"q"});
    ASSERT_TRUE(tmux.WaitForExit());
    EXPECT_EQ(tmux.ExitStatus(), 0);
}

// An opened save lists the files it kept in the directory that holds them, marked as files and
// never entered, with a line saying the save holds only those.
TEST_F(Terminal, AnOpenedSaveListsTheFilesItKept) {
    Tree tree;
    tree.t.File("big/notes.txt", 100);
    const test::TempTree saves;
    const std::string save = saves.root() + "scan.tvk";
    const std::string command =
        std::string(TALVEK_CLI) + " --save " + save + " " + tree.t.root() + " > /dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    Tmux tmux({"env", "LANG=C.UTF-8", "NO_COLOR=1", TALVEK_CLI, "--browse", "--open", save}, 120,
              30);
    std::string screen;
    ASSERT_TRUE(tmux.WaitForText("largest files: 0 of them lie here", &screen)) << screen;
    tmux.Keys({"Enter"});  // big
    ASSERT_TRUE(tmux.WaitFor(
        [](const std::string& s) {
            return Names(s) == std::vector<std::string>{"file", "inner", "notes.txt"};
        },
        &screen))
        << screen;
    const std::vector<std::string> rows = Rows(screen);
    EXPECT_TRUE(rows[2].starts_with("3.00 MiB 3.00 MiB [#######")) << rows[2];
    EXPECT_NE(rows[2].find("   file file"), std::string::npos) << rows[2];  // marked a file
    EXPECT_NE(rows[4].find(" 100 B    100 B"), std::string::npos) << rows[4];
    EXPECT_NE(rows[4].find("   file notes.txt"), std::string::npos) << rows[4];
    EXPECT_NE(screen.find("The save keeps only the scan's 6 largest files: 2 of them lie here"),
              std::string::npos)
        << screen;
    tmux.Keys({"Enter"});  // a file: nothing to enter
    ASSERT_TRUE(tmux.WaitForText("file is a file", &screen)) << screen;
    EXPECT_NE(Rows(screen)[0].find("big/"), std::string::npos) << screen;
    tmux.Keys({"End", "i"});
    ASSERT_TRUE(tmux.WaitForText("A file, kind .txt, modified", &screen)) << screen;
    EXPECT_NE(screen.find("Path:   " + tree.t.root() + "big/notes.txt"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Size (apparent): 100 B  (100 bytes)"), std::string::npos) << screen;
    tmux.Keys({"x", "q"});
    ASSERT_TRUE(tmux.WaitForExit());
    EXPECT_EQ(tmux.ExitStatus(), 0);
}

// q or Ctrl-C while the walk runs: the progress screen's figures, then what was found so far,
// marked partial. The walk is held still (SIGSTOP) while the key goes in; a walk that ended
// before the stop is tried again with a new one.
TEST_F(Terminal, StoppingTheWalkBrowsesWhatWasFound) {
    test::TempTree t;
    for (int i = 0; i < 200; ++i) {
        const std::string top = t.root() + "d" + std::to_string(i) + "/";
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        for (int j = 0; j < 150; ++j) ASSERT_EQ(mkdir((top + std::to_string(j)).c_str(), 0755), 0);
    }
    for (const char* key : {"C-c", "q"}) {
        SCOPED_TRACE(key);
        bool stopped = false;
        for (int attempt = 0; attempt < 10 && !stopped; ++attempt) {
            Tmux tmux(Browse(t.root(), {"--threads", "1"}), 100, 25);
            std::string screen;
            ASSERT_TRUE(tmux.WaitFor(
                [](const std::string& s) {
                    return s.find("Walking") != std::string::npos ||
                           s.find("Total") != std::string::npos;
                },
                &screen))
                << screen;
            const int pid = tmux.Pid();
            if (pid <= 0 || kill(pid, SIGSTOP) != 0) continue;
            screen = tmux.Screen();
            const bool walking = screen.find("Walking") != std::string::npos;
            if (walking) {
                EXPECT_NE(screen.find("Directories: "), std::string::npos) << screen;
                EXPECT_NE(screen.find("Elapsed: "), std::string::npos) << screen;
                tmux.Keys({key});
            }
            kill(pid, SIGCONT);
            if (!walking) continue;
            // Too late after all (the walk had ended and the browser took the key): again.
            ASSERT_TRUE(tmux.WaitFor(
                [](const std::string& s) {
                    return s.find("(partial)") != std::string::npos ||
                           s.find("EXIT=") != std::string::npos;
                },
                &screen))
                << screen;
            stopped = tmux.Screen().find("(partial)") != std::string::npos;
            if (!stopped) continue;
            tmux.Keys({"q"});
            ASSERT_TRUE(tmux.WaitForExit());
            EXPECT_EQ(tmux.ExitStatus(), 0);
        }
        EXPECT_TRUE(stopped) << "every walk ended before the key";
    }
}

// Usage errors (exit 2 and a message), standard output that is not a terminal among them.
TEST_F(Terminal, RefusesWhatItCannotBrowse) {
    Tree tree;
    const std::string root = tree.t.root();
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"--browse " + root, "--browse needs a terminal"},
        {"--browse --save " + root + "s.tvk " + root, "--browse takes no --save"},
        {"--browse --open -", "takes no scan from there"},
        {"--browse --diff - " + root + "new.tvk", "takes no scan from there"},
        {"--si " + root, "--si is for --browse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string err = root + "err.txt";
        const std::string command =
            std::string(TALVEK_CLI) + " " + c.args + " > /dev/null 2> " + err + " < /dev/null";
        const int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        FILE* f = fopen(err.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buf[512] = {};
        EXPECT_GT(fread(buf, 1, sizeof buf - 1, f), 0u);
        fclose(f);
        EXPECT_NE(std::string(buf).find(c.message), std::string::npos) << buf;
    }
}

}  // namespace
}  // namespace talvek
