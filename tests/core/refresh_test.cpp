#include "fake_host.h"
#include "results/sort.h"
#include "tests/core/dir_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace talvek {
namespace {

using test::FakeHost;

// Records pushed oldest first; the list's front is the last.
void Fill(DirList& list, const std::vector<dirlist>& records) {
    for (const auto& r : records) list.PushDir(r);
}

std::vector<std::string> FrontPaths(const DirList& list) {
    std::vector<std::string> out;
    for (const test::DirRecord& r : test::FrontRecords(list)) out.push_back(r.path);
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
    // Sizes (few distinct values, all distinct, already sorted either way) and lengths (powers of
    // two and their neighbours, where the last merge's runs are most uneven) that reach both merge
    // directions.
    struct Case {
        const char* name;
        size_t n;
        std::function<int64_t(size_t, std::minstd_rand&)> size;
    };
    const Case cases[] = {
        {"few values", 5000, [](size_t, std::minstd_rand& r) { return int64_t(r() % 20); }},
        {"distinct", 4097, [](size_t i, std::minstd_rand&) { return int64_t(i * 7919 % 4099); }},
        {"ascending", 1025, [](size_t i, std::minstd_rand&) { return int64_t(i / 3); }},
        {"descending", 1023, [](size_t i, std::minstd_rand&) { return int64_t(5000 - i / 2); }},
        {"one", 1, [](size_t, std::minstd_rand&) { return int64_t(4); }},
        {"three", 3, [](size_t i, std::minstd_rand&) { return int64_t(i == 1); }},
    };
    for (const Case& c : cases) {
        ScanState state;
        FakeHost host(state);
        std::vector<dirlist> records;
        std::minstd_rand rng(7);
        for (size_t i = 0; i < c.n; ++i)
            records.push_back({"/" + std::to_string(i) + "/", c.size(i, rng), 0});
        Fill(state.Dirs, records);
        // Expected: a stable descending sort of the front order.
        std::vector<std::pair<int64_t, std::string>> expect;
        for (size_t i = 0; i < state.Dirs.size(); ++i)
            expect.emplace_back(state.Dirs.at(i).rootsize, state.Dirs.path(i));
        std::stable_sort(expect.begin(), expect.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        RefreshList(state, host);
        for (size_t i = 0; i < expect.size(); ++i)
            ASSERT_EQ(state.Dirs.path(i), expect[i].second) << c.name << " at " << i;
    }
}

TEST(Refresh, SortNeedsRoomForHalfTheList) {
    DirList list;
    for (int i = 0; i < 3001; ++i) list.PushDir(list.AddPath(DirList::kNoPath, "/x/"), i % 17, 0);
    PassSort sort(list);
    size_t most = 0;
    while (!sort.Done()) {
        sort.Pass(false);
        most = std::max(most, sort.MemoryBytes());
    }
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, (list.size() / 2 + 1) * sizeof(DirList::Slot));
}

// Merges larger than the most a step may merge are split first: the result must still be the
// stable sort, whether each pass runs whole or a step at a time with the clock always past (one
// merge or split a step), with many ties on both sides of every cut, and the room held bounded
// by the merge size instead of the list.
TEST(Refresh, SplitMergesSortStablyInSteps) {
    struct Case {
        const char* name;
        size_t n, mostMerge;
        int64_t values;  // distinct sizes
    };
    const Case cases[] = {
        {"ties, smallest merges", 777, 2, 5}, {"ties, merges of 16", 3000, 16, 7},
        {"distinct", 4099, 64, 1 << 30},      {"two values", 2049, 8, 2},
        {"no split needed", 500, 1024, 40},   {"one value", 1025, 4, 1},
    };
    for (const Case& c : cases) {
        for (const bool steps : {false, true}) {
            for (const bool byTree : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (steps ? ", in steps" : ", by passes") +
                             (byTree ? ", by tree" : ", by root"));
                DirList list;
                std::minstd_rand rng(11);
                for (size_t i = 0; i < c.n; ++i) {
                    const int64_t a = static_cast<int64_t>(rng() % static_cast<uint64_t>(c.values));
                    const int64_t b = static_cast<int64_t>(rng() % static_cast<uint64_t>(c.values));
                    list.PushDir(list.AddPath(DirList::kNoPath, "/" + std::to_string(i) + "/"), a,
                                 b);
                }
                std::vector<test::DirRecord> expect = test::FrontRecords(list);
                std::stable_sort(expect.begin(), expect.end(), [&](const auto& x, const auto& y) {
                    return byTree ? x.tree > y.tree : x.root > y.root;
                });
                PassSort sort(list, c.mostMerge);
                size_t most = 0;
                int stepsTaken = 0;
                while (!sort.Done()) {
                    if (steps) {
                        sort.Step(byTree, PassSort::Clock::time_point::min());
                        ++stepsTaken;
                    } else {
                        sort.Pass(byTree);
                    }
                    most = std::max(most, sort.MemoryBytes());
                }
                EXPECT_EQ(test::FrontRecords(list), expect);
                EXPECT_LE(most, (std::min(c.n / 2, c.mostMerge / 2) + 1) * sizeof(DirList::Slot));
                if (steps && c.n > c.mostMerge) {
                    EXPECT_GT(stepsTaken, sort.PassesNeeded()) << "no pass was cut in steps";
                }
            }
        }
    }
}

TEST(Refresh, RowsFilterAndWidthsCoverHiddenRecords) {
    ScanState state;
    FakeHost host(state);
    Fill(state.Dirs, {{"/small/", 1023, 1023},
                      {"/deep/", 2048, 123456789012 * 1024LL},
                      {"/exact/", 1024000, 1024000},
                      {"/big/", 1024001, 99999999 * 1024LL}});
    RefreshList(state, host);
    // Widths come from every record (the hidden ones too, wherever they sort), the filter from
    // the root size.
    EXPECT_EQ(host.rows, (std::vector<std::string>{"1000 KB      99999999 KB /big/",
                                                   "   0 KB             0 KB /small/"}));
    EXPECT_TRUE(host.exitEnabled);
    EXPECT_TRUE(host.thresholdsEnabled);
}

// A host that keeps rows unwritten, recording the batches and the count it was told.
class ListHost : public FakeHost {
  public:
    using FakeHost::FakeHost;
    std::optional<size_t> told;
    size_t largestBatch = 0;
    bool TakesListRows() const override { return true; }
    void ReserveRows(size_t n) override {
        EXPECT_FALSE(told) << "told twice";
        EXPECT_TRUE(rows.empty()) << "told after the first rows";
        told = n;
    }
    void AddListRows(const DirList& dirs, std::vector<ListRow>& batch) override {
        largestBatch = std::max(largestBatch, batch.size());
        for (const ListRow& r : batch) AppendListRow(rows.emplace_back(), dirs, r);
    }
};

// 70,000 records, every second one under the upper threshold: the rows arrive in order, in
// batches small enough for one turn of the window's loop however fast the machine makes them,
// and the count told beforehand is the count that came. The same bytes as rows made as text.
TEST(Refresh, ListRowsComeInBoundedBatchesAfterTheirCount) {
    for (const bool filterOn : {true, false}) {
        SCOPED_TRACE(filterOn ? "filter on" : "filter off");
        ScanState state;
        const DirList::PathId root = state.Dirs.AddPath(DirList::kNoPath, "/r/");
        for (int i = 0; i < 70000; ++i) {
            const int64_t size = i % 2 ? 512 : 4096 + i;
            state.Dirs.PushDir(state.Dirs.AddPath(root, "d" + std::to_string(i) + "/"), size, size);
        }
        ListHost list(state);
        list.filterOn = filterOn;
        list.gr = "100000";
        RefreshList(state, list);
        const size_t expected = filterOn ? 35000 : 70000;
        EXPECT_EQ(list.rows.size(), expected);
        EXPECT_EQ(list.told, expected);
        EXPECT_LE(list.largestBatch, 65536u);

        FakeHost text(state);
        text.filterOn = filterOn;
        text.gr = "100000";
        RefreshList(state, text);
        EXPECT_EQ(list.rows, text.rows);
    }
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

// The percentage in a "Sorting P %" text; -1 for any other status.
int SortingPercent(const std::string& status) {
    int percent = -1;
    if (std::sscanf(status.c_str(), "Sorting %d %%", &percent) != 1) return -1;
    return percent;
}

TEST(Refresh, StopEndsTheSortAtOnceAndAddsNoRowsUntilTheNextRefresh) {
    ScanState state;
    FakeHost host(state);
    host.filterOn = false;
    std::vector<dirlist> records;
    for (int i = 63; i >= 0; --i) records.push_back({"/" + std::to_string(i) + "/", i, i});
    Fill(state.Dirs, records);  // front order 0, 1, ..., 63: the reverse of the sorted order
    state.StopRequested = true;
    std::vector<std::string> statuses;
    host.onYield = [&] { statuses.push_back(state.Status.Get()); };
    RefreshList(state, host);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_TRUE(host.exitEnabled);
    EXPECT_TRUE(host.thresholdsEnabled);
    ASSERT_EQ(state.Log.Lines().size(), 1u);
    EXPECT_TRUE(state.Log.Lines()[0].ends_with(") Sorting done."));
    // The sort stopped after the pass it was in: no progress was ever shown.
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Sorting ");
    for (const std::string& s : statuses) EXPECT_EQ(SortingPercent(s), -1) << s;
    EXPECT_EQ(state.Status.Get(), "");
    // Every record is still there, once.
    std::vector<std::string> paths = FrontPaths(state.Dirs);
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> all;
    for (const auto& r : records) all.push_back(r.path);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(paths, all);

    // The next refresh sorts the whole list and shows it.
    state.StopRequested = false;
    RefreshList(state, host);
    ASSERT_EQ(host.rows.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(state.Dirs.path(static_cast<size_t>(i)), "/" + std::to_string(63 - i) + "/");
}

TEST(Refresh, ProgressClimbsWhileTheSortRunsAndClearsBeforeTheRows) {
    ScanState state;
    FakeHost host(state);
    std::vector<dirlist> records;
    for (int i = 0; i < 1000; ++i) records.push_back({"/" + std::to_string(i) + "/", i, i});
    Fill(state.Dirs, records);
    std::vector<std::string> seen;
    host.onYield = [&] { seen.push_back(state.Status.Get()); };
    RefreshList(state, host);
    // Status at each yield: "Sorting ", then rising percentages, then nothing while rows come.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "Sorting ");
    std::vector<int> percents;
    size_t i = 1;
    for (; i < seen.size() && SortingPercent(seen[i]) >= 0; ++i)
        percents.push_back(SortingPercent(seen[i]));
    ASSERT_GE(percents.size(), 2u);
    for (size_t k = 1; k < percents.size(); ++k) EXPECT_GT(percents[k], percents[k - 1]);
    EXPECT_GT(percents.front(), 0);
    EXPECT_GE(percents.back(), 80);
    EXPECT_LT(percents.back(), 100);
    for (; i < seen.size(); ++i) EXPECT_EQ(seen[i], "");
    EXPECT_EQ(state.Status.Get(), "");
    EXPECT_EQ(state.Dirs.path(0), "/999/");
}

TEST(Refresh, SortingTextIsThePercentOfPassesMade) {
    struct Case {
        int made, needed;
        const char* text;
    };
    for (const Case& c :
         {Case{0, 3, "Sorting 0 %"}, Case{1, 3, "Sorting 33 %"}, Case{2, 3, "Sorting 66 %"},
          Case{3, 3, "Sorting 100 %"}, Case{1, 1, "Sorting 100 %"}, Case{0, 0, "Sorting 0 %"}})
        EXPECT_EQ(SortingText(c.made, c.needed), c.text) << c.made << "/" << c.needed;
}

}  // namespace
}  // namespace talvek
