// The window's command line takes the walk options before its directory, and START counts as
// they say, with the same rows as talvek-cli and the protocol line naming them.

#include "ui/window_arguments.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

namespace talvek::test {
namespace {

TEST(WindowArguments, OptionsBeforeTheDirectory) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> directory;
        std::string sizes;  // the protocol line the options give
        std::string error;
    } cases[] = {
        {{}, std::nullopt, "", ""},
        {{"/data"}, "/data", "", ""},
        {{"--disk-usage", "-x", "/"}, "/", "Sizes: on disk, one file system", ""},
        {{"--exclude", "*.iso", "--links-once", "d"},
         "d",
         "Sizes: hard links once, 1 exclusion",
         ""},
        {{"/data", "--disk-usage"}, "/data", "", ""},  // after the directory: ignored, as before
        {{"-y"}, "-y", "", ""},                        // no walk option: the directory, as before
        {{"--one-file-system"}, std::nullopt, "Sizes: one file system", ""},
        {{"--exclude"}, std::nullopt, "", "--exclude needs a value"},
        {{"--exclude", "", "/"}, std::nullopt, "", "--exclude needs a pattern"},
        {{"--exclude", "//", "/"}, std::nullopt, "", "--exclude needs a pattern"},
    };
    for (const Case& c : cases) {
        const ui::WindowArguments w = ui::ParseWindowArguments(c.args);
        const std::string tag = ::testing::PrintToString(c.args);
        EXPECT_EQ(w.directory, c.directory) << tag;
        EXPECT_EQ(SizesLine(w.walk), c.sizes) << tag;
        EXPECT_EQ(w.error, c.error) << tag;
    }
}

TEST(WindowArguments, StartCountsAsTheOptionsSay) {
    ScanTree t;
    WalkOptions walk;
    walk.diskUsage = true;
    walk.excludes = {"mid"};
    ui::TForm1 form(std::nullopt, nullptr, walk);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    StartScan(form, t.typed());
    ASSERT_TRUE(WaitFor([&] {
        return !ProtocolOf(form).empty() && ProtocolOf(form).back().ends_with("Sorting done.");
    }));
    const auto lines = ProtocolOf(form);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with("Volume ID:"));
    EXPECT_EQ(lines[2], "Sizes: on disk, 1 exclusion");
    EXPECT_EQ(RowsOf(form), CliRows({"--disk-usage", "--exclude", "mid"}, t.typed()));
    EXPECT_NE(RowsOf(form), CliRows({}, t.typed()));
}

}  // namespace
}  // namespace talvek::test
