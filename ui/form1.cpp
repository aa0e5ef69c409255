#include "ui/form1.h"

#include "results/refresh.h"
#include "scan/rescan.h"
#include "scan/walk.h"
#include "store/open_scan.h"
#include "ui/dir_actions.h"
#include "ui/focus_return.h"
#include "ui/form_host.h"
#include "ui/map_window.h"
#include "ui/row_actions.h"
#include "ui/start_directory.h"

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
    host_ = std::make_unique<FormHost>(*this);
    CreateControls();
    RecordAnchors();
    state_->Log.SetListener(host_.get());
    ConnectHandlers();
    AttachRowActions();
    FormCreate(firstArgument);
    Timer1->start();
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
    connect(b_start, &QPushButton::clicked, this, [this] { b_startClick(b_start); });
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(btExit, &QPushButton::clicked, this, &TForm1::btExitClick);
    for (QWidget* edit : std::initializer_list<QWidget*>{DirectoryEdit1, Edit_gr, Edit_less})
        edit->installEventFilter(this);
    focusReturn_ = std::make_unique<FocusReturn>();
    for (QWidget* w : std::initializer_list<QWidget*>{DirectoryEdit1, btExit, Edit_gr, Edit_less})
        focusReturn_->Watch(w);
    for (QCheckBox* box : {rootsizesort, dirsizesort, cb_show})
        connect(box, &QCheckBox::clicked, this, [this, box] { bSORTClick(box); });
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(b_map, &QPushButton::clicked, this, &TForm1::b_mapClick);
}

// The row menu, its four items, list clicks and Copy All: their handlers are connected here.
void TForm1::AttachRowActions() {
    dirActions_ = new DirActions(this);
    new RowActions({this, ListBox1, PopupMenu1, Explore1, Can1, Clear1, Delete1, b_copy_all,
                    state_.get(), dirActions_});
}

void TForm1::FormCreate(const std::optional<std::string>& firstArgument) {
    state_->StopRequested = false;
    if (firstArgument && !firstArgument->empty()) {
        DirectoryEdit1->SetPath(kSelectDirectory);
        if (const auto dir = StartDirectory(*firstArgument)) DirectoryEdit1->SetPath(*dir);
        if (DirectoryEdit1->Path() != kSelectDirectory) Timer2->start();
    }
    listHeightMargin_ = height() - ListBox1->height();
    listRightMargin_ = width() - ListBox1->geometry().right() - 1;
}

// The buttons at the top right keep their distance to the right edge; the filter group and Copy
// All keep theirs to the right and bottom edges.
void TForm1::RecordAnchors() {
    for (QWidget* w : std::initializer_list<QWidget*>{b_start, Button2, btExit})
        anchors_.push_back({w, w->pos() - QPoint(width(), 0), false});
    for (QWidget* w : std::initializer_list<QWidget*>{cb_show, Label2, Edit_gr, Label3, Edit_less,
                                                      b_copy_all, b_map})
        anchors_.push_back({w, w->pos() - QPoint(width(), height()), true});
}

void TForm1::FormResize() {
    if (listHeightMargin_ == 0) return;  // not created yet
    for (const Anchor& a : anchors_)
        a.widget->move(a.origin + QPoint(width(), a.bottom ? height() : 0));
    ListBox1->resize(std::max(0, width() - ListBox1->x() - listRightMargin_),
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
        ScanRun(*state_, *host_, runOptions_);
    });
}

void TForm1::Button2Click() {
    DirectoryEdit1->setEnabled(true);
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
    b_startClick(DirectoryEdit1);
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
    if (sender == rootsizesort && dirsizesort->isChecked() == rootsizesort->isChecked()) {
        dirsizesort->setChecked(!rootsizesort->isChecked());
        bSORTClick(dirsizesort);
    }
    if (sender == dirsizesort && rootsizesort->isChecked() == dirsizesort->isChecked()) {
        rootsizesort->setChecked(!dirsizesort->isChecked());
        bSORTClick(rootsizesort);
    }
}

void TForm1::Timer1Timer() {
    const std::string status = state_->Status.Get();
    const QString text = QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size()));
    if (Label1->text() == text) return;
    Label1->setText(text);
    Label1->adjustSize();
}

void TForm1::Timer2Timer() {
    Timer2->stop();
    if (busy_) return;  // the user started a run before the auto-start came
    b_startClick(Timer2);
}

void TForm1::b_mapClick() {
    if (!map_) {
        map_ = new MapWindow(
            {state_.get(), ListBox1, dirActions_, [this](DirList::PathId dir) { RescanDir(dir); }},
            this);
        NotifyMap(!busy_);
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
    if (any && !state_->StopRequested) RunRefresh();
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
    RefreshList(*state_, *host_);
    Rows().Show();
}

template <typename Work>
void TForm1::RunExclusive(Work&& work) {
    busy_ = true;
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
            ScanRun(*state_, *host_, runOptions_);
        } else if (refresh) {
            RunRefresh();
        } else {
            RunRescans();
        }
        busy_ = false;
    }
}

void TForm1::EmptyListAndClose() {
    exitRequested_ = false;
    NotifyMap(false);  // the map lets go of the records first
    dirlist record;
    while (!state_->Dirs.empty()) state_->Dirs.PopDir(record);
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
    Timer2->stop();
    if (map_) map_->close();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == DirectoryEdit1 && DirectoryEdit1KeyDown(key)) return true;
    if ((watched == Edit_gr || watched == Edit_less) && ThresholdKeyDown(key)) return true;
    return QWidget::eventFilter(watched, event);
}

void TForm1::ShowSavedScan(const store::SaveHeader& header, DirList&& dirs) {
    if (busy_ || closing_) return;
    std::string root = header.root;
    if (root.size() > 1 && root.back() == platform::kSeparator) root.pop_back();
    DirectoryEdit1->SetPath(root);
    Rows().Clear();
    state_->Log.Clear();
    store::AdoptScan(*state_, header, std::move(dirs));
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
