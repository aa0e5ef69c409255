// The list refresh: sort DirList, filter it by the thresholds, write the rows, log the end.
//
// RefreshList(state, host) runs on the front end's thread. The host gives the sort key, the
// filter switch and the threshold texts, and takes the rows. A front end couples its two sort
// boxes itself before calling this (that coupling may run a nested refresh).
//
// Progress: StatusText shows "Sorting P %" after each pass (P from 0 to 100); the host's Yield
// runs after every step of the sort (a pass, or about 10 ms of one) and at least every 10 ms
// while the rows are measured and made. StopRequested ends the sort after any pass (the first
// pass always runs) and keeps every later row out.
#pragma once

#include "results/rows.h"
#include "scan/scan_state.h"

#include <string>
#include <vector>

namespace talvek {

class RefreshHost {
  public:
    virtual ~RefreshHost() = default;
    virtual bool SortByTree() = 0;  // read before every step; a pass keeps its first key
    virtual bool FilterOn() = 0;
    virtual std::string GreaterText() = 0;
    virtual std::string LessText() = 0;
    virtual void SetThresholdTexts(const std::string& gr, const std::string& less) = 0;
    virtual void SetThresholdsEnabled(bool on) = 0;
    virtual void SetExitEnabled(bool on) = 0;
    virtual void ClearRows() = 0;
    // Appends rows (a batch, in order); the host may move them out of the vector.
    virtual void AddRows(std::vector<std::string>& rows) = 0;
    // A host that keeps rows unwritten returns true here and gets AddListRows instead of
    // AddRows: the same rows, in order, as ListRow of `dirs` (in batches of their own size).
    virtual bool TakesListRows() const { return false; }
    virtual void AddListRows(const DirList& /*dirs*/, std::vector<ListRow>& /*rows*/) {}
    // The number of rows this refresh will add, told before the first of them.
    virtual void ReserveRows(size_t /*rows*/) {}
    virtual void Yield() = 0;
};

void RefreshList(ScanState& state, RefreshHost& host);

// "Sorting P %" for `made` of `needed` passes.
std::string SortingText(int made, int needed);

}  // namespace talvek
