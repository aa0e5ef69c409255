#include "results/refresh.h"

#include "results/path_prefetch.h"
#include "results/rows.h"
#include "results/sort.h"
#include "results/threshold.h"

#include <algorithm>
#include <chrono>

namespace talvek {

namespace {

constexpr auto kRowSlice = std::chrono::milliseconds(10);
// Rows made as text go over in batches of at most this many as well: ten milliseconds of them
// are some 100,000 strings, which would cost more than the records they come from.
constexpr size_t kMostTextRows = 4096;
// Rows kept unwritten (24 bytes each) go over at most this many at a time, so that no turn of
// the front end's loop fills more than 1.5 MiB of fresh pages with them (ten milliseconds make
// some 150,000).
constexpr size_t kMostListRows = 65536;
constexpr int64_t kDefaultGreater = 1000;
constexpr int64_t kDefaultLess = 1;

}  // namespace

std::string SortingText(int made, int needed) {
    return "Sorting " + std::to_string(100 * made / std::max(needed, 1)) + " %";
}

namespace {

// Sorts DirList pass by pass, in steps of about kRowSlice with a yield after each, showing the
// progress after each pass, until it is sorted or a stop came (the first pass always runs, and
// a pass under way ends before a stop does).
void SortWithProgress(ScanState& state, RefreshHost& host) {
    PassSort sort(state.Dirs);
    for (;;) {
        const bool passEnded =
            sort.Step(host.SortByTree(), std::chrono::steady_clock::now() + kRowSlice);
        host.Yield();
        if (!passEnded) continue;
        state.Status.Set(SortingText(sort.PassesMade(), sort.PassesNeeded()));
        if (sort.Done() || state.StopRequested) break;
    }
    state.Status.Set({});
}

struct Columns {
    int w1 = 0, w2 = 0;  // the widths of the two size columns
    size_t shown = 0;    // the rows the thresholds let through
};

// One pass over the records for the columns. A size's decimal width only grows with its
// distance from zero, so the pass keeps each size's extremes and writes four numbers, not two
// per record; it yields every kRowSlice, as the sort does (a nested refresh in a yield may
// reorder the records, which changes neither their extremes nor their count).
Columns MeasureColumns(const DirList& dirs, RefreshHost& host, bool filterOn, int64_t gr,
                       int64_t less) {
    int64_t rootMin = 0, rootMax = 0, treeMin = 0, treeMax = 0;
    size_t shown = 0;
    auto sliceEnd = std::chrono::steady_clock::now() + kRowSlice;
    for (size_t pos = 0; pos < dirs.size(); ++pos) {
        const DirList::Slot& s = dirs.at(pos);
        rootMin = std::min(rootMin, s.rootsize);
        rootMax = std::max(rootMax, s.rootsize);
        treeMin = std::min(treeMin, s.dirsize);
        treeMax = std::max(treeMax, s.dirsize);
        if (Shown(s.rootsize, filterOn, gr, less)) ++shown;
        if ((pos & 65535) == 65535 && std::chrono::steady_clock::now() >= sliceEnd) {
            host.Yield();
            sliceEnd = std::chrono::steady_clock::now() + kRowSlice;
        }
    }
    const auto width = [](int64_t lo, int64_t hi) {
        return std::max(DecimalWidth(lo / 1024), DecimalWidth(hi / 1024));
    };
    return {width(rootMin, rootMax), width(treeMin, treeMax), shown};
}

// Hands the host the rows of the records the thresholds let through, front first, in batches
// of about 10 ms each (at most kMostTextRows or kMostListRows) followed by a yield: as text, or as
// ListRow to a host that takes those.
void FillRows(ScanState& state, RefreshHost& host, int64_t gr, int64_t less) {
    const DirList& dirs = state.Dirs;
    const bool filterOn = host.FilterOn();
    const auto [w1, w2, shown] = MeasureColumns(dirs, host, filterOn, gr, less);
    host.ReserveRows(shown);
    const bool listRows = host.TakesListRows();
    std::vector<std::string> batch;
    std::vector<ListRow> listBatch;
    if (listRows) listBatch.reserve(std::min(shown, kMostListRows));
    const auto handOver = [&] {
        if (listRows) {
            host.AddListRows(dirs, listBatch);
        } else {
            host.AddRows(batch);
        }
        batch.clear();
        listBatch.clear();
        host.Yield();
    };
    auto sliceEnd = std::chrono::steady_clock::now() + kRowSlice;
    // Position by position from the front: a nested refresh during a yield may reorder the
    // records (never their number) under this loop, as it would in a linked list.
    const PathPrefetch prefetch(dirs);
    for (size_t pos = 0; pos < dirs.size(); ++pos) {
        if (!listRows) prefetch.Before(pos);  // list rows read no path here
        const DirList::Slot& s = dirs.at(pos);
        if (Shown(s.rootsize, filterOn, gr, less) && !state.StopRequested) {
            const ListRow row{s.rootsize, s.dirsize, s.path, static_cast<uint8_t>(w1),
                              static_cast<uint8_t>(w2)};
            if (listRows) {
                listBatch.push_back(row);
            } else {
                std::string text;
                AppendListRow(text, dirs, row);
                batch.push_back(std::move(text));
            }
            if (batch.size() == kMostTextRows || listBatch.size() == kMostListRows) {
                handOver();
                sliceEnd = std::chrono::steady_clock::now() + kRowSlice;
            }
        }
        if ((pos & 255) == 255 && std::chrono::steady_clock::now() >= sliceEnd) {
            handOver();
            sliceEnd = std::chrono::steady_clock::now() + kRowSlice;
        }
    }
    handOver();
}

}  // namespace

void RefreshList(ScanState& state, RefreshHost& host) {
    state.Status.Set("Sorting ");
    if (!state.Dirs.empty()) {
        host.ClearRows();
        const int64_t gr = ParseThreshold(host.GreaterText()).value_or(kDefaultGreater);
        const int64_t less = ParseThreshold(host.LessText()).value_or(kDefaultLess);
        host.SetThresholdTexts(std::to_string(gr), std::to_string(less));
        host.SetThresholdsEnabled(false);
        SortWithProgress(state, host);
        FillRows(state, host, gr, less);
        host.SetExitEnabled(true);
        host.SetThresholdsEnabled(true);
    }
    state.Log.Add(state.StampSinceStart() + " Sorting done.");
}

}  // namespace talvek
