// The details tabs' rows: error lines split into code, text and path, and a file's directory.

#include "results/tally_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvek {
namespace {

TEST(TallyRows, ErrorLinesSplitIntoCodeTextAndPath) {
    struct Case {
        std::string line, code;
        int64_t number;
        std::string text, path;
    };
    const std::vector<Case> cases = {
        {"Error: 13 (Permission denied) /a/b/", "13", 13, "Permission denied", "/a/b/"},
        // An ncdu export keeps no code.
        {"Error: (read error) /x/", "", -1, "read error", "/x/"},
        // The path may hold parentheses and ") " of its own; the text ends at the first.
        {"Error: 2 (No such file or directory) /p (1) q/", "2", 2, "No such file or directory",
         "/p (1) q/"},
        // A code too large for its value keeps its digits.
        {"Error: 99999999999999999999 (x) /z/", "99999999999999999999", INT64_MAX, "x", "/z/"},
        // No text in parentheses: all of it is the path.
        {"Error: 5 /odd/", "5", 5, "", "/odd/"},
    };
    std::vector<std::string> protocol = {"Scan started", "Error:no space", ""};
    for (const Case& c : cases) protocol.push_back(c.line);
    protocol.push_back("Total: 12 KB");
    const std::vector<ErrorRow> rows = ErrorRows(protocol);
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(rows[i].code, cases[i].code);
        EXPECT_EQ(rows[i].number, cases[i].number);
        EXPECT_EQ(rows[i].text, cases[i].text);
        EXPECT_EQ(rows[i].path, cases[i].path);
        EXPECT_EQ(rows[i].line, cases[i].line);
    }
}

TEST(TallyRows, FileDirectoryAsTheRecordsWriteIt) {
    EXPECT_EQ(DirOfFile("/a/b/c.txt", '/'), "/a/b/");
    EXPECT_EQ(DirOfFile("/c.txt", '/'), "/");
    EXPECT_EQ(DirOfFile("c.txt", '/'), "");
    EXPECT_EQ(DirOfFile("C:\\d\\e", '\\'), "C:\\d\\");
}

TEST(TallyRows, SharesOfKindsAndAges) {
    FileTally tally(1'000'000);
    const auto path = [](std::string& out) { out += "/f"; };
    tally.Add("a.iso", 3000, 3000, 1'000'000, path);
    tally.Add("b.txt", 1000, 1000, 1'000'000 - 40 * 86400, path);
    tally.Add("c.txt", 0, 0, 1'000'000 + 10, path);
    const std::vector<ShareRow> kinds = KindRows(tally);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].label, ".iso");
    EXPECT_EQ(kinds[0].share, "75.0 %");
    EXPECT_EQ(kinds[0].tenths, 750);
    EXPECT_EQ(kinds[1].label, ".txt");
    EXPECT_EQ(kinds[1].files, "2");
    EXPECT_EQ(kinds[1].size, "1000 B");
    const std::vector<ShareRow> ages = AgeRows(tally);
    ASSERT_EQ(ages.size(), kAgeClasses);
    EXPECT_EQ(ages[0].label, "< 1 day");
    EXPECT_EQ(ages[0].tenths, 750);
    EXPECT_EQ(ages[3].label, "< 1 year");
    EXPECT_EQ(ages[3].tenths, 250);
    EXPECT_EQ(ages[7].label, "future");
    EXPECT_EQ(ages[7].fileCount, 1);
    EXPECT_EQ(ages[7].share, "0.0 %");
}

}  // namespace
}  // namespace talvek
