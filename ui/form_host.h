// What the engine sees of the window: the hosts of the scan run and of the list refresh, and the
// listener of the protocol. Each call reads or writes one control of TForm1, or runs its refresh.
#pragma once

#include "results/refresh.h"
#include "scan/scan_run.h"
#include "scan/scan_state.h"
#include "ui/event_slicer.h"

#include <functional>
#include <utility>

class QWidget;

namespace talvek::ui {

struct Form1Controls;

class FormHost final : public RunHost, public RefreshHost, public Protocol::Listener {
  public:
    // `window` parents the message box; `controls` may still be empty now (they are read at
    // each call); `refresh` is the window's list refresh of a run.
    FormHost(QWidget& window, const Form1Controls& controls, std::function<void()> refresh)
        : window_(window), c_(controls), refresh_(std::move(refresh)) {}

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
    bool TakesListRows() const override { return true; }
    void AddListRows(const DirList& dirs, std::vector<ListRow>& rows) override;
    void ReserveRows(size_t rows) override;

    // Protocol::Listener
    void LineAdded(const std::string& line) override;
    void Cleared() override;

  private:
    QWidget& window_;
    const Form1Controls& c_;
    std::function<void()> refresh_;
    EventSlicer slicer_;
};

}  // namespace talvek::ui
