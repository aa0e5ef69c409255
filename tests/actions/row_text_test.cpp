// The row-to-directory cut and the Copy All text: pure functions on bytes.

#include "results/copy_text.h"
#include "results/row_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvek {
namespace {

struct CutCase {
    const char* name;
    std::string row;
    std::string root;
    std::optional<std::string> dir;
};

TEST(DirFromRow, FindsTheRootIgnoringAsciiCaseOnly) {
    const CutCase cases[] = {
        {"exact", "   12 KB    40 KB /home/u/a/", "/home/u/", "/home/u/a/"},
        {"root case differs, row case kept", "1 KB  1 KB /Data/Photos/", "/data/", "/Data/Photos/"},
        {"row lower, root upper", "1 KB  1 KB /data/x/", "/DATA/", "/data/x/"},
        {"first occurrence wins", "1 KB  1 KB /r/a/r/", "/r/", "/r/a/r/"},
        {"no match", "1 KB  1 KB /other/a/", "/home/", std::nullopt},
        {"root longer than row", "1 KB", "/home/u/", std::nullopt},
        {"empty root", "1 KB  1 KB /a/", "", std::nullopt},
        // Non-ASCII letters are compared as bytes: Cyrillic Д (D0 94) is not д (D0 B4).
        {"Cyrillic case is not folded", "1 KB  1 KB /Д/x/", "/д/", std::nullopt},
        {"Cyrillic exact", "1 KB  1 KB /Д/x/", "/Д/", "/Д/x/"},
        // Latin-1 É (C9) and é (E9) differ only in bit 5, as A and a do; still not folded.
        {"high bytes not folded", "1 KB  1 KB /\xC9/", "/\xE9/", std::nullopt},
        {"invalid UTF-8 kept", "1 KB  1 KB /r/\xFF\xFEname/", "/R/", "/r/\xFF\xFEname/"},
        {"characters next to letters are not folded", "1 KB  1 KB /a[/", "/A{/", std::nullopt},
    };
    for (const CutCase& c : cases) EXPECT_EQ(DirFromRow(c.row, c.root), c.dir) << c.name;
}

TEST(CopyAllText, EveryRowEndsWithCrLfAndBytesStay) {
    EXPECT_EQ(CopyAllText({}), "");
    EXPECT_EQ(CopyAllText({""}), "\r\n");
    EXPECT_EQ(CopyAllText({"a", "b"}), "a\r\nb\r\n");
    const std::string odd = std::string("1 KB  1 KB /r/\xFF\x80\0z/", 17);
    EXPECT_EQ(CopyAllText({odd, "x"}), odd + "\r\nx\r\n");
}

}  // namespace
}  // namespace talvek
