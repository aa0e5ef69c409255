// The map's size texts and the way from a directory to its list row.

#include "results/rows.h"
#include "results/treemap_text.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

TEST(MapText, HumanSizes) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {10 * 1024 + 512, "10.5 KB"},
        {1023 * 1024, "1023 KB"},
        {1024 * 1024 - 1, "1.00 MB"},  // rounds into the next unit, never "1024 KB"
        {5LL * 1024 * 1024 * 1024, "5.00 GB"},
        {INT64_MAX, "8.00 EB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(HumanSize(bytes), text) << bytes;
    EXPECT_EQ(ShareText(1, 8), "12.5 %");
    EXPECT_EQ(ShareText(5, 0), "0.0 %");
    EXPECT_EQ(MapHoverText("/r/a/", 1024, 2048, 4096),
              "/r/a/\nFiles here: 1.00 KB\nWhole tree: 2.00 KB\nShare of the scan: 50.0 %");
}

TEST(MapText, RowOfDirMatchesThePathAfterTheSizesOnly) {
    std::vector<std::string> rows;
    for (const char* p : {"/r/a/b/", "/r/ab/", "/r/ KB /r/a/", "/r/a/"}) {
        rows.emplace_back();
        AppendRow(rows.back(), 1024, 2048, 3, 3, p);
    }
    EXPECT_EQ(RowOfDir(rows, "/r/a/"), 3);  // not the row that merely ends with it
    EXPECT_EQ(RowOfDir(rows, "/r/ab/"), 1);
    EXPECT_EQ(RowOfDir(rows, "/r/b/"), std::nullopt);
    EXPECT_EQ(RowOfDir(rows, "b/"), std::nullopt);
}

}  // namespace
}  // namespace talvek
