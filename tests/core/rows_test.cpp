/*
 * Checks the text of a result row, the column widths that go into it and the filter that picks
 * which records get a row. All of it is plain computation on numbers and strings, with no scan
 * state or host.
 */
#include "results/rows.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

// Sizes are cut down to whole KB: 45678 * 1024 + 1023 still prints 45678. Widths 5 and 6 pad only
// the numbers. The row is cleared between calls because AppendRow adds to what is there.
TEST(Rows, FormatAlignsBothColumns) {
    std::string row;
    AppendRow(row, 123 * 1024, 45678 * 1024 + 1023, 5, 6, "C:\\Data\\");
    EXPECT_EQ(row, "  123 KB   45678 KB C:\\Data\\");
    row.clear();
    AppendRow(row, 1023, 1023, 1, 1, "/x/");
    EXPECT_EQ(row, "0 KB  0 KB /x/");
}

TEST(Rows, PathBytesAreKept) {
    std::string row;
    const std::string path = "/t/bad\xff\xfe name/";
    AppendRow(row, 0, 0, 1, 1, path);
    EXPECT_EQ(row.substr(row.size() - path.size()), path);
}

// The minus sign takes a column too, so -5 needs two.
TEST(Rows, DecimalWidth) {
    EXPECT_EQ(DecimalWidth(0), 1);
    EXPECT_EQ(DecimalWidth(9), 1);
    EXPECT_EQ(DecimalWidth(10), 2);
    EXPECT_EQ(DecimalWidth(-5), 2);
    EXPECT_EQ(DecimalWidth(INT64_MAX), 19);
}

TEST(Rows, FilterLooksAtRootSizeStrictly) {
    struct Case {
        int64_t rootsize;
        bool filterOn;
        int64_t gr, less;
        bool shown;
    };
    // The limits are gr * 1024 and less * 1024, both exclusive. INT64_MAX / 1024 * 1024 is 1023
    // below INT64_MAX, so that size is still more.
    const Case cases[] = {
        {1024000, true, 1000, 1, false},  // exactly 1000 KB is not more
        {1024001, true, 1000, 1, true},
        {1023, true, 1000, 1, true},  // below 1 KB
        {1024, true, 1000, 1, false},
        {500000, true, 1000, 1, false},
        {500000, false, 1000, 1, true},
        {0, true, 1000, 0, false},
        {5000, true, INT64_MAX, 0, false},             // gr × 1024 leaves 64 bits
        {INT64_MAX, true, INT64_MAX / 1024, 1, true},  // compared exactly
        {5, true, 1000, INT64_MAX, true},
        {-1, true, 1000, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.rootsize, c.filterOn, c.gr, c.less), c.shown)
            << c.rootsize << " on=" << c.filterOn << " gr=" << c.gr << " less=" << c.less;
}

}  // namespace
}  // namespace talvek
