// The main window: every control of TALVEK, and the handlers that drive the engine.
//
// TForm1 owns the scan state and hands the engine's calls to a FormHost (form_host.h); the
// window itself keeps no scanning, sorting or formatting logic.
//
// The engine yields to the event loop while it walks and sorts, so any handler may run inside a
// walk or a refresh; the window runs one engine call at a time and serves what came meanwhile
// when the outermost handler returns (docs/architecture.md, "Threads, and who owns what").
#pragma once

#include "scan/scan_run.h"
#include "scan/scan_state.h"
#include "ui/directory_edit.h"
#include "ui/protocol_pane.h"
#include "ui/row_list_view.h"

#include <QPoint>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace talvek::store {
struct SaveHeader;
class Growth;
}  // namespace talvek::store

namespace talvek::ui {

class DirActions;
class FocusReturn;
class FormHost;
class MapWindow;

// The window's controls, named as in its handlers. All are children of the window, which makes
// them (form1_layout.cpp); nothing else sets these pointers.
struct Form1Controls {
    DirectoryEdit* DirectoryEdit1 = nullptr;
    QPushButton* b_start = nullptr;
    QPushButton* Button2 = nullptr;  // STOP
    QPushButton* btExit = nullptr;
    ProtocolPane* Memo1 = nullptr;
    QLabel* Label1 = nullptr;  // status line
    QCheckBox* rootsizesort = nullptr;
    QCheckBox* dirsizesort = nullptr;
    RowListView* ListBox1 = nullptr;
    QCheckBox* cb_show = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit_gr = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit_less = nullptr;
    QPushButton* b_copy_all = nullptr;
    QPushButton* b_map = nullptr;  // opens the map window
    QMenu* PopupMenu1 = nullptr;   // the row menu, opened by the row actions
    QAction* Explore1 = nullptr;
    QAction* Can1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Delete1 = nullptr;
    QTimer* Timer1 = nullptr;  // status line, every second
    QTimer* Timer2 = nullptr;  // one-shot auto-start
};

class TForm1 final : public QWidget {
    Q_OBJECT

  public:
    // `firstArgument`: the program's directory argument, if it had one; `walk`: how every
    // START counts.
    explicit TForm1(std::optional<std::string> firstArgument = std::nullopt,
                    QWidget* parent = nullptr, const WalkOptions& walk = {});
    ~TForm1() override;

    // The controls, for tests that drive the window as a user would.
    const Form1Controls& Controls() const { return c_; }
    ScanState& State() { return *state_; }
    RowModel& Rows() { return c_.ListBox1->Rows(); }
    std::optional<int> SelectedRow() const { return c_.ListBox1->SelectedRow(); }
    // Window height minus list height, taken at creation.
    int ListHeightMargin() const { return listHeightMargin_; }
    // A walk or a refresh is running (some handler below is inside the engine).
    bool Busy() const { return busy_; }

    // The walk's worker threads (1: the sequential walk; the default is the engine's).
    void SetThreads(unsigned threads) { runOptions_.threads = threads; }
    // Events are processed at most this often while the engine works (tests use 0).
    void SetYieldInterval(std::chrono::milliseconds interval);

    // Shows a saved scan as if it had just been made: its protocol, its rows
    // under the boxes as they are, and its root in the directory box for START.
    void ShowSavedScan(const store::SaveHeader& header, DirList&& dirs);
    // The shown scan's header for a save (form1_saves.cpp): as the run left it, or as the file
    // it was opened from said where the records cannot tell (the machine, the sizes it holds).
    store::SaveHeader ShownHeader() const;
    // The file the shown scan was opened from; empty for a scan made by START.
    std::string ShownFile() const;
    // The shown scan compared with the scan saved in `file` (growth_form.cpp), read and matched
    // on a thread of its own while the window serves events: then the list shows the rows
    // `talvek-cli --diff FILE SHOWN` writes and the map the growth. An error text when the file
    // cannot be read or compared, and then what is shown is as it was. Any engine call (START, a
    // refresh, a rescan, an Open) ends the comparison, as LeaveGrowth does.
    std::string CompareWith(const std::string& file);
    // Back from the comparison to the shown scan, its rows and map as after an Open.
    void LeaveGrowth();
    const std::shared_ptr<const store::Growth>& Growth() const { return growth_; }

    // Handlers.
    void FormCreate(const std::optional<std::string>& firstArgument);
    void FormResize();
    void b_startClick(QObject* sender);
    void Button2Click();
    void btExitClick();
    // True when the key was handled (Enter), so it goes no further.
    bool DirectoryEdit1KeyDown(int key);
    // Enter in Edit_gr or Edit_less: the list is refreshed with the typed thresholds.
    bool ThresholdKeyDown(int key);
    void bSORTClick(QObject* sender);
    void Timer1Timer();
    void Timer2Timer();
    // Opens the map window, or raises it.
    void b_mapClick();
    // Walks one directory again and refreshes the list and the map; queued behind a running
    // engine call like START. `dir` is a path id of a record in DirList.
    void RescanDir(DirList::PathId dir);
    // The same for the record with the full path `dir`, if there is one.
    void RescanPath(const std::string& dir);

    // The map window once the Map button has opened it.
    MapWindow* Map() const { return map_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();  // form1_layout.cpp
    void ConnectHandlers();
    void AttachRowActions();
    void CoupleSortBoxes(QObject* sender);
    // A refresh now, or after the running walk or refresh has returned.
    void RequestRefresh();
    // The list refresh of a run or a sort box click; called with busy_ set.
    void RunRefresh();
    // START's scan run of this machine's directory; called with busy_ set.
    void StartScan();
    // Runs `work` as the outermost engine call, then what was asked for while it ran.
    template <typename Work>
    void RunExclusive(Work&& work);
    void EmptyListAndClose();
    // What was asked for while the window waited (RunExclusive with no work of its own), and a
    // refresh of the list as an engine call.
    void RunPending();
    void RefreshExclusive();
    // The comparison's rows in the list and its growth in the map; and their end.
    void ShowGrowth();
    void EndGrowth();

    // A control that keeps its distance to the right edge of the window, and maybe the bottom.
    struct Anchor {
        QWidget* widget;
        QPoint origin;  // its place less the window's width (and height, for `bottom`)
        bool bottom;
    };
    void RecordAnchors();
    std::vector<Anchor> anchors_;

    // The map follows every engine call: it drops its tree when one starts, rebuilds after.
    void NotifyMap(bool done);
    void RunRescans();

    Form1Controls c_;
    std::unique_ptr<ScanState> state_;
    std::unique_ptr<FormHost> host_;
    std::unique_ptr<FocusReturn> focusReturn_;
    RunOptions runOptions_;
    int listHeightMargin_ = 0;
    int listRightMargin_ = 0;

    bool busy_ = false;
    bool closing_ = false;
    bool exitRequested_ = false;
    bool refreshPending_ = false;
    bool startPending_ = false;

    DirActions* dirActions_ = nullptr;
    MapWindow* map_ = nullptr;
    // The header of the file the shown scan came from, and when the last refresh logged its end.
    std::unique_ptr<store::SaveHeader> opened_;
    platform::TimePoint sorted_{};
    // The comparison shown, and the title of the file it compared with.
    std::shared_ptr<const store::Growth> growth_;
    std::string growthSince_;
    // Rescans asked for while an engine call ran, each with the path it had then.
    std::vector<std::pair<DirList::PathId, std::string>> rescansPending_;
};

}  // namespace talvek::ui
