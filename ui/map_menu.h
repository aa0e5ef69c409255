// The map window's menu bar: File with Save Scan (Ctrl+S), Open Scan (Ctrl+O), Compare With,
// End Comparison, Export for ncdu and Close.
//
// Save writes the shown scan (store::WriteSave) and Export the directory under the scan's root
// (store::WriteNcduExport, on a thread of its own) through platform::OpenOutput, so the file is
// replaced whole or left as it was; saving over the file that is shown works, since the records are
// in memory. Open reads a save or an ncdu/gdu export into both windows as `talvek --open FILE`
// does. A failure gives a box with the reason, and the shown scan stays as it was. Compare reads a
// save or an export as the older scan and shows the growth since (TForm1::CompareWith); End
// Comparison shows the scan again.
//
// The choosers start at the last folder used (while the program runs) with the name
// store::SuggestedSaveName makes. Tests replace the chooser (SetChooser) to hand in names.
#pragma once

#include "ui/map_window.h"
#include "ui/scan_files.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QAction;
class QMenuBar;

namespace talvek::ui {

class MapFileMenu final : public QObject {
    Q_OBJECT

  public:
    // The bar's parent is `window`, which also parents this.
    MapFileMenu(const MapLink& link, MapWindow* window);
    // Stops a running export, which leaves its file as it was.
    ~MapFileMenu() override;

    QMenuBar* Bar() const { return bar_; }
    QAction* SaveItem() const { return save_; }
    QAction* OpenItem() const { return open_; }
    QAction* CompareItem() const { return compare_; }
    QAction* EndCompareItem() const { return endCompare_; }
    QAction* ExportItem() const { return export_; }
    QAction* CloseItem() const { return close_; }
    void SetChooser(std::unique_ptr<ScanFileChooser> chooser) { chooser_ = std::move(chooser); }
    // Where failures go: an error box over the window unless a test takes them.
    void SetReport(std::function<void(const QString&)> report) { report_ = std::move(report); }

    void Save();
    void Open();
    void Compare();
    // On a thread of its own; refused while one runs, and for a scan of another machine.
    void Export();
    bool Exporting() const { return exporting_; }
    // Whether a comparison is shown: End Comparison is offered then.
    void GrowthShown(bool shown);
    // What the window's title says of the shown file and its scan's date; empty for a scan
    // made by START.
    QString FileTitle() const;

  Q_SIGNALS:
    // An export ended (well or not: a failure has had its box).
    void ExportFinished();

  private:
    void ExportDone(const std::string& file, const std::string& error);
    // The folder and name a chooser starts with for a file ending in `extension`.
    std::string Suggested(const char* extension) const;
    void Remember(const std::string& file);
    // Writes through `write` into `file`; the error text, empty when the file is replaced.
    template <typename Write>
    std::string WriteFile(const std::string& file, Write&& write);
    void Fail(const std::string& what, const std::string& file, const std::string& why);

    const MapLink& link_;
    MapWindow* window_;
    std::unique_ptr<ScanFileChooser> chooser_;
    std::function<void(const QString&)> report_;
    std::string folder_;  // the last folder a file was chosen in
    std::thread exporter_;
    bool exporting_ = false;
    std::atomic<bool> stop_{false};
    QMenuBar* bar_;
    QAction* save_;
    QAction* open_;
    QAction* compare_;
    QAction* endCompare_;
    QAction* export_;
    QAction* close_;
};

}  // namespace talvek::ui
