#include "fake_host.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

using test::FakeHost;

// Records pushed oldest first; the list's front is the last.
void Fill(DirList& list, const std::vector<dirlist>& records) {
    for (const auto& r : records) list.PushDir(r);
}

std::vector<std::string> FrontPaths(const DirList& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list.path(i));
    return out;
}

TEST(Refresh, SortsDescendingAndKeepsEqualSizesInListOrder) {
    ScanState state;
    FakeHost host(state);
    host.filterOn = false;
    // Front order: e d c b a. Root sizes 2 1 2 3 1.
    Fill(state.Dirs, {{"/a/", 1, 10}, {"/b/", 3, 3}, {"/c/", 2, 50}, {"/d/", 1, 1}, {"/e/", 2, 2}});
    RefreshList(state, host);
    EXPECT_EQ(FrontPaths(state.Dirs),
              (std::vector<std::string>{"/b/", "/e/", "/c/", "/d/", "/a/"}));
    // A second sort by the same key changes nothing.
    RefreshList(state, host);
    EXPECT_EQ(FrontPaths(state.Dirs),
              (std::vector<std::string>{"/b/", "/e/", "/c/", "/d/", "/a/"}));
    host.byTree = true;
    RefreshList(state, host);
    EXPECT_EQ(FrontPaths(state.Dirs),
              (std::vector<std::string>{"/c/", "/a/", "/b/", "/e/", "/d/"}));
    ASSERT_EQ(host.rows.size(), 5u);
    EXPECT_EQ(host.rows[0], "0 KB  0 KB /c/");
}

TEST(Refresh, StableAgainstAnyOrderOnLargeLists) {
    ScanState state;
    FakeHost host(state);
    std::vector<dirlist> records;
    std::minstd_rand rng(7);
    for (int i = 0; i < 5000; ++i)
        records.push_back({"/" + std::to_string(i) + "/", static_cast<int64_t>(rng() % 20), 0});
    Fill(state.Dirs, records);
    // Expected: a stable descending sort of the front order.
    std::vector<std::pair<int64_t, std::string>> expect;
    for (size_t i = 0; i < state.Dirs.size(); ++i)
        expect.emplace_back(state.Dirs.at(i).rootsize, state.Dirs.path(i));
    std::stable_sort(expect.begin(), expect.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    RefreshList(state, host);
    for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(state.Dirs.path(i), expect[i].second);
}

TEST(Refresh, RowsFilterAndWidthsCoverHiddenRecords) {
    ScanState state;
    FakeHost host(state);
    Fill(state.Dirs, {{"/small/", 1023, 1023},
                      {"/exact/", 1024000, 1024000},
                      {"/big/", 1024001, 99999999 * 1024LL}});
    RefreshList(state, host);
    // Widths come from every record (the hidden one too), the filter from the root size.
    EXPECT_EQ(host.rows, (std::vector<std::string>{"1000 KB  99999999 KB /big/",
                                                   "   0 KB         0 KB /small/"}));
    EXPECT_TRUE(host.exitEnabled);
    EXPECT_TRUE(host.thresholdsEnabled);
}

TEST(Refresh, UnreadableThresholdsFallBackAndAreWrittenBack) {
    ScanState state;
    FakeHost host(state);
    host.gr = "lots";
    host.less = " $10";
    Fill(state.Dirs, {{"/a/", 10 * 1024, 10 * 1024}});
    RefreshList(state, host);
    EXPECT_EQ(host.gr, "1000");
    EXPECT_EQ(host.less, "16");
    EXPECT_EQ(host.rows.size(), 1u);  // 10 KB < 16 KB
}

TEST(Refresh, EmptyListWritesOnlyTheProtocolLine) {
    ScanState state;
    FakeHost host(state);
    host.exitEnabled = false;
    host.thresholdsEnabled = false;
    host.rows = {"old row"};
    RefreshList(state, host);
    EXPECT_EQ(host.rows, std::vector<std::string>{"old row"});
    EXPECT_FALSE(host.exitEnabled);
    EXPECT_FALSE(host.thresholdsEnabled);
    EXPECT_EQ(state.Status.Get(), "Sorting ");
    ASSERT_EQ(state.Log.Lines().size(), 1u);
    EXPECT_TRUE(state.Log.Lines()[0].ends_with(") Sorting done."));
}

TEST(Refresh, AfterStopOnePassAndNoRows) {
    ScanState state;
    FakeHost host(state);
    std::vector<dirlist> records;
    for (int i = 63; i >= 0; --i) records.push_back({"/" + std::to_string(i) + "/", i, i});
    Fill(state.Dirs, records);  // front order 0, 1, ..., 63: every pair out of order
    state.StopRequested = true;
    std::vector<std::string> statuses;
    host.onYield = [&] { statuses.push_back(state.Status.Get()); };
    RefreshList(state, host);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_TRUE(host.exitEnabled);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Sorting ");  // the first pass ran, then the sort stopped
    EXPECT_EQ(state.Log.Lines().size(), 1u);
    // One pass put each pair in order, and no more.
    EXPECT_EQ(state.Dirs.at(0).rootsize, 1);
    EXPECT_EQ(state.Dirs.at(1).rootsize, 0);
    EXPECT_EQ(state.Dirs.at(2).rootsize, 3);
    EXPECT_EQ(state.Dirs.size(), 64u);
}

TEST(Refresh, ProgressClimbsToOneHundred) {
    ScanState state;
    FakeHost host(state);
    std::vector<dirlist> records;
    for (int i = 0; i < 8; ++i) records.push_back({"/" + std::to_string(i) + "/", i, i});
    Fill(state.Dirs, records);
    std::vector<std::string> seen;
    // The status after each pass is set right after that pass's yield: record it at the next.
    host.onYield = [&] { seen.push_back(state.Status.Get()); };
    RefreshList(state, host);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1], "Sorting 33 %");
    EXPECT_EQ(seen[2], "Sorting 66 %");
    EXPECT_EQ(SortingText(3, 3), "Sorting 100 %");
    EXPECT_EQ(SortingText(1, 1), "Sorting 100 %");
    EXPECT_EQ(state.Status.Get(), "");
}

}  // namespace
}  // namespace talvek
