// Start-up: the first command-line argument, the auto-start, and the rule for a file's directory.

#include "ui/start_directory.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <unistd.h>
#include <filesystem>

namespace talvek::test {
namespace {

// Checks how a file path is cut to its directory, and how the window turns its first argument into
// the directory box's text and an armed Timer2. DirectoryPart is tested alone on plain strings;
// the Startup tests build windows on a ScanTree, because the result depends on whether the
// argument exists and is a directory or a file. Timer2 then starts the scan by itself, which the
// last test waits for.
TEST(DirectoryPart, KeepsTheSeparatorOnlyForTheRootOrADoubleOne) {
    struct Case {
        const char *file, *dir;
        char separator;
    };
    // The cut is at the last separator, which goes too: /a/b.txt gives /a. It stays when the
    // directory would be a bare root, as in / or C:\, or when another one precedes it, as in
    // /a//b. A lone leading backslash gives an empty result.
    const Case cases[] = {
        {"/a/b.txt", "/a", '/'},
        {"/b.txt", "/", '/'},
        {"/a//b", "/a//", '/'},
        {"b.txt", "", '/'},
        {"/a/", "/a", '/'},
        {"a:b/c", "a:b", '/'},  // a colon is a name's character here
        {"C:\\a\\b.txt", "C:\\a", '\\'},
        {"C:\\b.txt", "C:\\", '\\'},
        {"C:b.txt", "C:", '\\'},
        {"\\\\srv\\x.txt", "\\\\srv", '\\'},
        {"\\b.txt", "", '\\'},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::DirectoryPart(c.file, c.separator), c.dir) << c.file;
}

struct ArgumentCase {
    const char* name;
    // A function because the paths are known only once the tree exists; nullopt stands for no
    // argument, as distinct from an empty one.
    std::function<std::optional<std::string>(const ScanTree&)> argument;
    std::function<std::string(const ScanTree&)> box;
    bool autoStart;
};

TEST(Startup, FirstArgumentSetsTheBoxAndArmsTheAutoStart) {
    ScanTree t;
    const ArgumentCase cases[] = {
        {"directory", [](auto& t) { return t.typed(); }, [](auto& t) { return t.typed(); }, true},
        {"directory with separator", [](auto& t) { return t.root(); },
         [](auto& t) { return t.root(); }, true},
        {"file", [](auto& t) { return t.root() + "big/f"; },
         [](auto& t) { return t.root() + "big"; }, true},
        {"missing path", [](auto& t) { return t.root() + "nothing/here"; },
         [](auto&) { return std::string("Select Directory"); }, false},
        {"empty argument", [](auto&) { return std::string(); },
         [](auto&) { return std::string("Select Directory"); }, false},
        {"no argument", [](auto&) { return std::nullopt; },
         [](auto&) { return std::string("Select Directory"); }, false},
    };
    for (const ArgumentCase& c : cases) {
        auto form = ShowWindow(c.argument(t));
        EXPECT_EQ(form->Controls().DirectoryEdit1->Path(), c.box(t)) << c.name;
        EXPECT_EQ(form->Controls().Timer2->isActive(), c.autoStart) << c.name;
        EXPECT_EQ(form->Controls().Timer2->interval(), 2000);
        EXPECT_TRUE(form->Controls().Timer1->isActive()) << c.name;
    }
}

TEST(Startup, RelativeArgumentIsShownAbsolute) {
    ScanTree t;
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(chdir(t.root().c_str()), 0);
    auto dir = ShowWindow("big");
    auto file = ShowWindow("mid/m");
    // The working directory belongs to the whole process, so it is put back as soon as both
    // windows are built, before the paths are compared.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(dir->Controls().DirectoryEdit1->Path(), t.root() + "big");
    EXPECT_EQ(file->Controls().DirectoryEdit1->Path(), t.root() + "mid");
    EXPECT_TRUE(file->Controls().Timer2->isActive());
}

TEST(Startup, AutoStartScansTheArgumentWithoutAClick) {
    ScanTree t;
    auto form = ShowWindow(t.typed());
    EXPECT_TRUE(form->Rows().AllRows().empty());
    // The 2 s timer has to run out before the scan begins, so the wait allows 10 s.
    ASSERT_TRUE(
        WaitFor([&] { return CountEndingWith(ProtocolOf(*form), "Sorting done.") == 1; }, 10000))
        << "no scan within 10 s";
    EXPECT_FALSE(form->Controls().Timer2->isActive());
    EXPECT_EQ(RowsOf(*form), CliRows({}, t.typed()));
    EXPECT_EQ(ProtocolOf(*form).at(4), t.root());
    EXPECT_EQ(form->State().Dirs.size(), ScanTree::kDirectories);
}

}  // namespace
}  // namespace talvek::test
