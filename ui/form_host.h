// What the engine sees of the window: the hosts of the scan run and of the list refresh, and the
// listener of the protocol. Each call reads or writes one control of TForm1.
#pragma once

#include "results/refresh.h"
#include "scan/scan_run.h"
#include "scan/scan_state.h"
#include "ui/event_slicer.h"

namespace talvek::ui {

class TForm1;

class FormHost final : public RunHost, public RefreshHost, public Protocol::Listener {
  public:
    explicit FormHost(TForm1& form) : form_(form) {}

    EventSlicer& Slicer() { return slicer_; }

    // RunHost
    std::string DirectoryText() override;
    void SetDirectoryEnabled(bool on) override;
    void SetExitEnabled(bool on) override;
    void ShowNoDrive() override;
    void ClearRows() override;
    void Yield() override { slicer_.Yield(); }
    void Refresh() override;

    // RefreshHost
    bool SortByTree() override;
    bool FilterOn() override;
    std::string GreaterText() override;
    std::string LessText() override;
    void SetThresholdTexts(const std::string& gr, const std::string& less) override;
    void SetThresholdsEnabled(bool on) override;
    void AddRows(std::vector<std::string>& rows) override;

    // Protocol::Listener
    void LineAdded(const std::string& line) override;
    void Cleared() override;

  private:
    TForm1& form_;
    EventSlicer slicer_;
};

}  // namespace talvek::ui
