// A front end for tests: records what the engine asked of it.
#pragma once

#include "results/refresh.h"
#include "scan/scan_run.h"

#include <functional>
#include <string>
#include <vector>

namespace talvek::test {

// Plays both host roles on plain fields: what the engine sets can be read back by a test, and what
// a test assigns is what the engine gets when it asks.
class FakeHost : public RunHost, public RefreshHost {
  public:
    explicit FakeHost(ScanState& s) : state(s) {}

    // Held by reference, so the state must outlive the host.
    ScanState& state;
    std::string directory;
    bool byTree = false, filterOn = true;
    std::string gr = "1000", less = "1";
    bool dirEnabled = true, exitEnabled = true, thresholdsEnabled = true;
    int noDriveBoxes = 0, yields = 0, batches = 0;
    std::vector<std::string> rows;
    std::vector<std::string> statusAfterYield;
    std::function<void()> onYield;  // runs inside each yield

    std::string DirectoryText() override { return directory; }
    void SetDirectoryEnabled(bool on) override { dirEnabled = on; }
    void SetExitEnabled(bool on) override { exitEnabled = on; }
    void ShowNoDrive() override { ++noDriveBoxes; }
    void ClearRows() override { rows.clear(); }
    void Yield() override {
        // Counted before the callback, so onYield sees 1 during the first yield; an empty onYield
        // is skipped.
        ++yields;
        if (onYield) onYield();
    }
    // Runs the real RefreshList with this object as its host, so the rows it produces land in the
    // same fake.
    void Refresh() override { RefreshList(state, *this); }

    bool SortByTree() override { return byTree; }
    bool FilterOn() override { return filterOn; }
    std::string GreaterText() override { return gr; }
    std::string LessText() override { return less; }
    void SetThresholdTexts(const std::string& g, const std::string& l) override {
        gr = g;
        less = l;
    }
    void SetThresholdsEnabled(bool on) override { thresholdsEnabled = on; }
    // Appends copies and leaves the caller's batch as it was; an empty batch still counts, and
    // ClearRows does not reset the count.
    void AddRows(std::vector<std::string>& batch) override {
        ++batches;
        rows.insert(rows.end(), batch.begin(), batch.end());
    }
};

}  // namespace talvek::test
