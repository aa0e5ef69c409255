#include "ui/form1.h"

#include "scan/dir_kinds.h"
#include "scan/file_tally.h"

#include "platform/machine.h"
#include "results/record_path.h"
#include "results/refresh.h"
#include "scan/rescan.h"
#include "scan/walk.h"
#include "store/open_scan.h"
#include "ui/dir_actions.h"
#include "ui/focus_return.h"
#include "ui/form_host.h"
#include "ui/map_window.h"
#include "ui/open_saved.h"
#include "ui/row_actions.h"
#include "ui/start_directory.h"
#include "ui/text_bytes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace talvek::ui {

namespace {

const char kSelectDirectory[] = "Select Directory";

}  // namespace

TForm1::TForm1(std::optional<std::string> firstArgument, QWidget* parent, const WalkOptions& walk)
    : QWidget(parent), state_(std::make_unique<ScanState>()) {
    runOptions_.threads = DefaultWalkThreads();
    runOptions_.walk = walk;
    host_ = std::make_unique<FormHost>(*this, c_, [this] { RunRefresh(); });
    CreateControls();
    RecordAnchors();
    state_->Log.SetListener(host_.get());
    ConnectHandlers();
    AttachRowActions();
    FormCreate(firstArgument);
    c_.Timer1->start();
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
    // The map may be reading the records on a thread of its own: it goes before they do.
    delete map_;
    state_->Log.SetListener(nullptr);
}

void TForm1::SetYieldInterval(std::chrono::milliseconds interval) {
    host_->Slicer().SetInterval(interval);
}

void TForm1::ConnectHandlers() {
    connect(c_.b_start, &QPushButton::clicked, this, [this] { b_startClick(c_.b_start); });
    connect(c_.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(c_.btExit, &QPushButton::clicked, this, &TForm1::btExitClick);
    for (QWidget* edit :
         std::initializer_list<QWidget*>{c_.DirectoryEdit1, c_.Edit_gr, c_.Edit_less})
        edit->installEventFilter(this);
    focusReturn_ = std::make_unique<FocusReturn>();
    for (QWidget* w :
         std::initializer_list<QWidget*>{c_.DirectoryEdit1, c_.btExit, c_.Edit_gr, c_.Edit_less})
        focusReturn_->Watch(w);
    for (QCheckBox* box : {c_.rootsizesort, c_.dirsizesort, c_.cb_show})
        connect(box, &QCheckBox::clicked, this, [this, box] { bSORTClick(box); });
    connect(c_.Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(c_.Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(c_.b_map, &QPushButton::clicked, this, &TForm1::b_mapClick);
}

// The row menu, its four items, list clicks and Copy All: their handlers are connected here.
void TForm1::AttachRowActions() {
    dirActions_ = new DirActions(this);
    new RowActions({this, c_.ListBox1, c_.PopupMenu1, c_.Explore1, c_.Can1, c_.Clear1, c_.Delete1,
                    c_.b_copy_all, state_.get(), dirActions_});
    // Whichever window a Clear or Delete came from, the records, the rows and the total follow
    // the disk; from the event loop, once the action's boxes and its handler are done.
    connect(dirActions_, &DirActions::Changed, this, [this](const std::string& dir) {
        QTimer::singleShot(0, this, [this, dir] { RescanPath(dir); });
    });
}

void TForm1::RescanPath(const std::string& dir) {
    const DirList::PathId id = RecordPathId(state_->Dirs, dir);
    if (id != DirList::kNoPath) RescanDir(id);
}

void TForm1::FormCreate(const std::optional<std::string>& firstArgument) {
    state_->StopRequested = false;
    if (firstArgument && !firstArgument->empty()) {
        c_.DirectoryEdit1->SetPath(kSelectDirectory);
        if (const auto dir = StartDirectory(*firstArgument)) c_.DirectoryEdit1->SetPath(*dir);
        if (c_.DirectoryEdit1->Path() != kSelectDirectory) c_.Timer2->start();
    }
    listHeightMargin_ = height() - c_.ListBox1->height();
    listRightMargin_ = width() - c_.ListBox1->geometry().right() - 1;
}

// The buttons at the top right keep their distance to the right edge; the filter group and Copy
// All keep theirs to the right and bottom edges.
void TForm1::RecordAnchors() {
    for (QWidget* w : std::initializer_list<QWidget*>{c_.b_start, c_.Button2, c_.btExit})
        anchors_.push_back({w, w->pos() - QPoint(width(), 0), false});
    for (QWidget* w : std::initializer_list<QWidget*>{c_.cb_show, c_.Label2, c_.Edit_gr, c_.Label3,
                                                      c_.Edit_less, c_.b_copy_all, c_.b_map})
        anchors_.push_back({w, w->pos() - QPoint(width(), height()), true});
}

void TForm1::FormResize() {
    if (listHeightMargin_ == 0) return;  // not created yet
    for (const Anchor& a : anchors_)
        a.widget->move(a.origin + QPoint(width(), a.bottom ? height() : 0));
    c_.ListBox1->resize(std::max(0, width() - c_.ListBox1->x() - listRightMargin_),
                        std::max(0, height() - listHeightMargin_));
}

void TForm1::b_startClick(QObject* /*sender: a run never treats it as a sort box*/) {
    if (closing_) return;
    if (busy_) {
        startPending_ = true;
        state_->StopRequested = true;
        return;
    }
    RunExclusive([this] {
        host_->Slicer().Restart();
        StartScan();
    });
}

void TForm1::StartScan() {
    dirActions_->SetOrigin({});  // the records are this machine's walk from now on
    opened_.reset();
    // The window keeps the walk's largest files, kinds and ages (the map's tabs, its saves).
    // Made before the run, never during it: a walk reads it once when it starts.
    state_->Files = std::make_unique<FileTally>();
    state_->DirMains = std::make_unique<DirKinds>();  // the map's colours by kind and age
    ScanRun(*state_, *host_, runOptions_);
}

void TForm1::Button2Click() {
    c_.DirectoryEdit1->setEnabled(true);
    state_->StopRequested = true;
    startPending_ = false;
}

void TForm1::btExitClick() {
    if (busy_) {
        exitRequested_ = true;
        state_->StopRequested = true;
        return;
    }
    EmptyListAndClose();
}

bool TForm1::DirectoryEdit1KeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    b_startClick(c_.DirectoryEdit1);
    return true;
}

bool TForm1::ThresholdKeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    RequestRefresh();
    return true;
}

void TForm1::bSORTClick(QObject* sender) {
    CoupleSortBoxes(sender);
    RequestRefresh();
}

void TForm1::RequestRefresh() {
    if (closing_) return;
    if (busy_) {
        refreshPending_ = true;
        return;
    }
    RunExclusive([this] {
        host_->Slicer().Restart();
        RunRefresh();
    });
}

// The two sort boxes are kept opposite. Setting the partner from code counts as a click on it:
// its refresh runs first, then the clicked box's own.
void TForm1::CoupleSortBoxes(QObject* sender) {
    if (sender == c_.rootsizesort && c_.dirsizesort->isChecked() == c_.rootsizesort->isChecked()) {
        c_.dirsizesort->setChecked(!c_.rootsizesort->isChecked());
        bSORTClick(c_.dirsizesort);
    }
    if (sender == c_.dirsizesort && c_.rootsizesort->isChecked() == c_.dirsizesort->isChecked()) {
        c_.rootsizesort->setChecked(!c_.dirsizesort->isChecked());
        bSORTClick(c_.rootsizesort);
    }
}

void TForm1::Timer1Timer() {
    const QString text = FromBytes(state_->Status.Get());
    if (c_.Label1->text() == text) return;
    c_.Label1->setText(text);
    c_.Label1->adjustSize();
}

void TForm1::Timer2Timer() {
    c_.Timer2->stop();
    if (busy_) return;  // the user started a run before the auto-start came
    b_startClick(c_.Timer2);
}

void TForm1::b_mapClick() {
    if (!map_) {
        map_ = new MapWindow(
            {state_.get(), c_.ListBox1, dirActions_,
             [this](DirList::PathId dir) { RescanDir(dir); }, [this] { return ShownHeader(); },
             [this](const std::string& file) { return OpenSavedFile(*this, file); },
             [this] { return ShownFile(); },
             [this](const std::string& file) { return CompareWith(file); },
             [this] { LeaveGrowth(); }},
            this);
        NotifyMap(!busy_);
        if (growth_) map_->ShowGrowth(growth_, FromBytes(growthSince_));
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void TForm1::RescanDir(DirList::PathId dir) {
    if (closing_ || dir >= state_->Dirs.PathCount()) return;
    std::string path;
    state_->Dirs.AppendPath(dir, path);
    rescansPending_.emplace_back(dir, std::move(path));
    if (busy_) return;
    RunExclusive([this] { RunRescans(); });
}

// Each pending rescan whose path id still names the same path (a START in between makes new
// ids), then one refresh of the list.
void TForm1::RunRescans() {
    host_->Slicer().Restart();
    bool any = false;
    for (const auto& [dir, path] : std::exchange(rescansPending_, {})) {
        std::string now;
        if (dir < state_->Dirs.PathCount()) state_->Dirs.AppendPath(dir, now);
        if (now != path) continue;
        if (Rescan(*state_, dir, runOptions_.threads, [this] { host_->Yield(); }).found) any = true;
        if (state_->StopRequested) break;
    }
    if (!any || state_->StopRequested) return;
    state_->Log.Add(TotalLine(state_->TotalBytes));  // the protocol's total follows
    RunRefresh();
}

void TForm1::NotifyMap(bool done) {
    if (!map_) return;
    if (done) {
        map_->WorkFinished();
    } else {
        map_->WorkStarted();
    }
}

void TForm1::RunRefresh() {
    refreshPending_ = false;  // this refresh reads the boxes as they are now
    {
        // The refresh's last reading of the clock is its end line's time, which a save keeps.
        auto clock = state_->Now;
        state_->Now = [this, &clock] { return sorted_ = clock(); };
        RefreshList(*state_, *host_);
        state_->Now = std::move(clock);
    }
    Rows().Show();
    Rows().Trim();
}

template <typename Work>
void TForm1::RunExclusive(Work&& work) {
    busy_ = true;
    EndGrowth();  // the records it reads may change
    NotifyMap(false);
    work();
    busy_ = false;
    // What was asked for while the work ran, one thing at a time.
    for (;;) {
        if (exitRequested_) return EmptyListAndClose();
        if (closing_) return;
        const bool start = std::exchange(startPending_, false);
        const bool refresh = std::exchange(refreshPending_, false);
        // A new scan makes the pending rescans pointless.
        if (start) rescansPending_.clear();
        const bool rescan = !rescansPending_.empty();
        if (!start && !refresh && !rescan) return NotifyMap(true);
        busy_ = true;
        host_->Slicer().Restart();
        if (start) {
            StartScan();
        } else if (refresh) {
            RunRefresh();
        } else {
            RunRescans();
        }
        busy_ = false;
    }
}

void TForm1::RunPending() {
    RunExclusive([] {});
}

void TForm1::RefreshExclusive() {
    RunExclusive([this] {
        host_->Slicer().Restart();
        RunRefresh();
    });
}

void TForm1::EmptyListAndClose() {
    exitRequested_ = false;
    EndGrowth();
    NotifyMap(false);  // the map lets go of the records first
    Rows().Clear();    // and so do the rows, which are written from them
    state_->Dirs.Clear();
    close();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    startPending_ = false;
    refreshPending_ = false;
    rescansPending_.clear();
    state_->StopRequested = true;
    c_.Timer2->stop();
    if (map_) map_->close();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == c_.DirectoryEdit1 && DirectoryEdit1KeyDown(key)) return true;
    if ((watched == c_.Edit_gr || watched == c_.Edit_less) && ThresholdKeyDown(key)) return true;
    return QWidget::eventFilter(watched, event);
}

void TForm1::ShowSavedScan(const store::SaveHeader& header, DirList&& dirs) {
    if (busy_ || closing_) return;
    EndGrowth();
    std::string root = header.root;
    if (root.size() > 1 && root.back() == platform::kSeparator) root.pop_back();
    c_.DirectoryEdit1->SetPath(root);
    // The map reads the records it shows: it lets go of them before they are replaced.
    NotifyMap(false);
    Rows().Clear();
    state_->Log.Clear();
    store::AdoptScan(*state_, header, std::move(dirs));
    dirActions_->SetOrigin(store::OriginOf(header, platform::ThisMachine()));
    opened_ = std::make_unique<store::SaveHeader>(header);
    for (const std::string& line : header.lines) state_->Log.Add(line);
    RunExclusive([this, sorted = header.sorted] {
        // The refresh's end line carries the time the saved scan logged it.
        auto clock = std::exchange(state_->Now, [sorted] { return sorted; });
        host_->Slicer().Restart();
        RunRefresh();
        state_->Now = std::move(clock);
    });
}

}  // namespace talvek::ui
