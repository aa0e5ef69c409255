// What reaches the terminal: names escaped, measured and cut; sizes; lines of every width.
#include "tui/line_format.h"
#include "tui/name_text.h"
#include "tui/size_text.h"
#include "tui/view.h"

#include <gtest/gtest.h>

#include <clocale>

namespace talvek::tui {
namespace {

class Text : public ::testing::Test {
  protected:
    // Widths of characters beyond ASCII come from the locale.
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a system without this locale
        // reports a skip, not wrong widths.
        if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    }
    // The locale belongs to the whole process, so leaving it set would reach later tests.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(Text, NamesAreEscapedSoThatOnlyPrintableCharactersReachTheTerminal) {
    struct Case {
        std::string name;
        bool utf8;
        std::string shown;
    };
    // A backslash is doubled so that a name holding the text \x1b can be told from one holding
    // that byte. Malformed UTF-8 and C1 controls come out byte by byte, the right-to-left override
    // as its code point. The C1 literal is split because a hex escape would also take in the
    // digits 31.
    const Case cases[] = {
        {"plain name", true, "plain name"},
        {"\x1b]2;owned\x07title", true, "\\x1b]2;owned\\x07title"},  // sets a window title raw
        {"\x1b[2J", true, "\\x1b[2J"},
        {"tab\there\nnl\x7f", true, "tab\\x09here\\x0anl\\x7f"},
        {"back\\slash", true, "back\\\\slash"},
        {"caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"caf\xc3\xa9", false, "caf\\xc3\\xa9"},
        {"bad\xff\xfe", true, "bad\\xff\\xfe"},
        {"cut\xe2\x82", true, "cut\\xe2\\x82"},           // a sequence cut short
        {"over\xc0\xaf", true, "over\\xc0\\xaf"},         // overlong "/"
        {"sur\xed\xa0\x80", true, "sur\\xed\\xa0\\x80"},  // a surrogate
        {"c1\xc2\x9b"
         "31m",
         true, "c1\\xc2\\x9b31m"},  // CSI as a C1 control
        {"rtl\xe2\x80\xae"
         "txt",
         true, "rtl\\u{202e}txt"},
        {"\xe6\x97\xa5\xe6\x9c\xac", true, "\xe6\x97\xa5\xe6\x9c\xac"},
    };
    for (const Case& c : cases) {
        const std::string shown = EscapeName(c.name, c.utf8);
        EXPECT_EQ(shown, c.shown) << c.shown;
        // This checks bytes, not characters: those from 0x80 up pass as parts of UTF-8 sequences.
        // As signed chars they would be negative and fail.
        for (unsigned char b : shown) EXPECT_TRUE(b >= 0x20 && b != 0x7f) << c.shown;
    }
}

TEST_F(Text, NamesAreCutInTheMiddleToTheirColumns) {
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_EQ(CutMiddle("abcdefghij", 10, ellipsis), "abcdefghij");
    // The ellipsis takes one of the 10 columns; the front gets the odd one of the other 9, so 5
    // letters stay before it and 4 after.
    EXPECT_EQ(CutMiddle("abcdefghijk", 10, ellipsis), "abcde" + ellipsis + "hijk");
    EXPECT_EQ(CutMiddle("abcdefghijk", 1, ellipsis), ellipsis);
    EXPECT_EQ(CutMiddle("abcdefghijk", 0, ellipsis), "");
    EXPECT_EQ(CutMiddle("abcdef", 4, "~"), "ab~f");
    // Wide characters take two columns and are never split.
    const std::string wide = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac";
    EXPECT_EQ(DisplayWidth(wide), 10u);
    for (size_t w = 0; w <= 12; ++w) {
        const std::string cut = CutMiddle(wide, w, ellipsis);
        EXPECT_LE(DisplayWidth(cut), w);
        // At most one column may be left over, where half a wide character would not fit. At w = 4
        // the ellipsis leaves 3 columns, room for one wide character, so the result is 3 wide.
        EXPECT_GE(DisplayWidth(cut) + 1, std::min<size_t>(w, 10)) << w;
    }
    EXPECT_EQ(CutEnd(wide, 5), "\xe6\x97\xa5\xe6\x9c\xac");
}

TEST_F(Text, SizesInBothUnits) {
    struct Case {
        int64_t bytes;
        bool si;
        const char* shown;
    };
    // From the first unit up there are three significant digits: 1.50, 10.0, 325. 1048064 bytes
    // are 1023.5 KiB, which would round to 1024 and so become 1.00 MiB.
    const Case cases[] = {
        {0, false, "0 B"},
        {1023, false, "1023 B"},
        {1024, false, "1.00 KiB"},
        {1536, false, "1.50 KiB"},
        {1048064, false, "1.00 MiB"},  // rounds up a unit
        {10 << 20, false, "10.0 MiB"},
        {int64_t{325} << 30, false, "325 GiB"},
        {999, true, "999 B"},
        {1000, true, "1.00 kB"},
        {1500000, true, "1.50 MB"},
        {-1536, false, "-1.50 KiB"},
        {INT64_MAX, false, "8.00 EiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, c.si), c.shown) << c.bytes;
    EXPECT_EQ(ChangeText(1536, false), "+1.50 KiB");
    EXPECT_EQ(ChangeText(0, false), "0 B");
    EXPECT_EQ(PercentText(1, 3), "33.3%");
    // A total of zero still gives a figure.
    EXPECT_EQ(PercentText(5, 0), "0.0%");
    EXPECT_EQ(ShareBar(1, 2, 10), "#####     ");
    EXPECT_EQ(Grouped(1234567), "1,234,567");
}

// Every line is exactly the screen's width, the columns drop as it narrows, and the name is
// cut in its middle.
TEST_F(Text, LinesFitEveryWidth) {
    Entry e;
    // The escape byte makes the raw and the shown name differ in length: one byte becomes the four
    // characters \x1b, and the line must fit with those.
    const std::string name = "a-rather-long-directory-name-that-goes-on-and-on\x1b[31m-end";
    e.name = name;
    e.tree = 3 << 20;
    e.root = 1 << 20;
    e.oldTree = 1 << 20;
    e.below = 12345;
    for (bool comparing : {false, true}) {
        const LineStyle style{false, true, comparing};
        for (size_t width = 20; width <= 200; ++width) {
            const Line line = EntryLine(e, 6 << 20, style, width);
            EXPECT_EQ(DisplayWidth(line.text), width) << width;
            EXPECT_EQ(line.text.find('\x1b'), std::string::npos);
            EXPECT_EQ(DisplayWidth(HeadingLine(style, width)), width);
            EXPECT_EQ(DisplayWidth(TopLine("/some/path/", 1 << 30, true, style, width)), width);
            EXPECT_EQ(DisplayWidth(KeyLine(true, comparing, width)), width);
        }
    }
    const LineStyle plain{false, true, false};
    const Line wide = EntryLine(e, 6 << 20, plain, 200);
    // 3 MiB of the 6 MiB total is 50.0%, so 5 of the bar's 10 cells are filled.
    EXPECT_NE(wide.text.find("3.00 MiB 1.00 MiB [#####     ]  50.0%  12,345 a-rather"),
              std::string::npos)
        << wide.text;
    EXPECT_NE(wide.text.find("\\x1b[31m-end"), std::string::npos);
    // barAt and barLength count bytes of text and leave out the brackets.
    EXPECT_EQ(wide.text.substr(wide.barAt, wide.barLength), "#####     ");
    const Line narrow = EntryLine(e, 6 << 20, plain, 40);
    EXPECT_EQ(narrow.text.find('['), std::string::npos);             // no bar at 40 columns
    EXPECT_NE(narrow.text.find("\xE2\x80\xA6"), std::string::npos);  // the name cut
    // The count from below is dropped along with the bar, so the name follows the share.
    EXPECT_TRUE(narrow.text.starts_with("3.00 MiB 1.00 MiB  50.0% a-rat")) << narrow.text;
    const Line changed = EntryLine(e, 6 << 20, {false, true, true}, 80);
    // When comparing, oldTree comes first, then tree, then their difference, 3 MiB - 1 MiB.
    EXPECT_TRUE(changed.text.starts_with("1.00 MiB 3.00 MiB +2.00 MiB")) << changed.text;
}

TEST_F(Text, ProgressShowsTheFiguresAndAnEscapedPath) {
    ProgressFigures p;
    p.root = "/data/";
    p.dirs = 1234;
    p.files = 56789;
    p.bytes = 3 << 20;
    p.reading = "/data/\x1b[2Jx...";
    p.seconds = 2.5;
    for (size_t rows : {5u, 10u, 24u}) {
        const Frame f = ProgressFrame(p, {}, rows, 40);
        ASSERT_EQ(f.rows.size(), rows);
        std::string all;
        for (const Row& r : f.rows) {
            EXPECT_EQ(DisplayWidth(r.text), 40u);
            // The newline keeps a search from matching across two rows.
            all += r.text + "\n";
        }
        EXPECT_EQ(all.find('\x1b'), std::string::npos);
        // At 5 rows only the frame's size and the absence of raw escapes are checked; the figures
        // must appear at 10 and 24.
        if (rows >= 10) {
            EXPECT_NE(all.find("Directories: 1,234"), std::string::npos) << all;
            EXPECT_NE(all.find("Files:       56,789"), std::string::npos) << all;
            EXPECT_NE(all.find("3.00 MiB"), std::string::npos) << all;
            EXPECT_NE(all.find("\\x1b[2Jx"), std::string::npos) << all;
        }
    }
}

}  // namespace
}  // namespace talvek::tui
