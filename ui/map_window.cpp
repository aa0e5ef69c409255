#include "ui/map_window.h"

#include "results/growth_text.h"
#include "results/treemap_text.h"
#include "scan/scan_state.h"
#include "store/growth.h"
#include "ui/colour_mode_menu.h"
#include "ui/details_tabs.h"
#include "ui/dir_actions.h"
#include "ui/file_menu.h"
#include "ui/growth_colours.h"
#include "ui/map_breadcrumb.h"
#include "ui/map_details.h"
#include "ui/map_file_tiles.h"
#include "ui/map_job.h"
#include "ui/map_legend.h"
#include "ui/map_menu.h"
#include "ui/map_render.h"
#include "ui/map_view.h"
#include "ui/row_list_view.h"
#include "ui/text_bytes.h"
#include "ui/trash_actions.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace talvek::ui {

namespace {

const QString kWalking =
    QStringLiteral("A walk or a refresh is in progress; the map follows when it is done.");
const QString kNoScan = QStringLiteral("No scan yet: choose a directory and press START.");
const QString kTitle = QStringLiteral("TALVEK Map");

}  // namespace

MapWindow::MapWindow(const MapLink& link, QWidget* owner)
    : QWidget(owner, Qt::Window),
      link_(link),
      breadcrumb_(new MapBreadcrumb(this)),
      view_(new MapView(this)),
      tabs_(new DetailsTabs(this)),
      details_(tabs_->Details()),
      status_(new QLabel(this)),
      fileMenu_(new MapFileMenu(link_, this)),
      colourModes_(new ColourModeMenu(fileMenu_->Bar(), link_.state, this)),
      legend_(new MapLegend(this)),
      menu_(new QMenu(this)),
      trashActions_(new TrashActions(this, link.actions)),
      fileContext_(new FileContextMenu(this, link.actions, trashActions_,
                                       [this] {
                                           // No tree while a walk runs: the scan it was of is not
                                           // shown.
                                           return tree_ ? link_.state->ScanRoot : std::string();
                                       })),
      fileTiles_(new MapFileTiles(view_, this)) {
    setObjectName(QStringLiteral("MapWindow"));
    setWindowTitle(kTitle);
    LayOut(owner);
    MakeMenu();
    ConnectViews();
    connect(colourModes_, &ColourModeMenu::Changed, this, [this] {
        ++modeChoice_;
        BuildColourMode();
    });
    growthEntry_ = colourModes_->Add(
        QStringLiteral("Colour by &Growth"),
        [this](const MapTree& /*tree*/, const auto& /*numbers*/) { return GrowthMode(growth_); });
    growthEntry_->setEnabled(false);
    connect(link_.actions, &DirActions::Changed, tabs_, &DetailsTabs::NoteRescan);
    connect(link_.list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MapWindow::FollowList);
}

// The breadcrumb on top, the map with its legend beside the details, the status line below.
void MapWindow::LayOut(QWidget* owner) {
    status_->setObjectName(QStringLiteral("MapStatus"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    // The legend goes under the map, as wide as it.
    auto* mapSide = new QWidget(this);
    auto* mapColumn = new QVBoxLayout(mapSide);
    mapColumn->setContentsMargins(0, 0, 0, 0);
    mapColumn->addWidget(view_, 1);
    mapColumn->addWidget(legend_);
    // From the map, Tab goes to its legend first.
    setTabOrder(view_, legend_->List());
    split->addWidget(mapSide);
    split->addWidget(tabs_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setMenuBar(fileMenu_->Bar());
    layout->addWidget(breadcrumb_);
    layout->addWidget(split, 1);
    layout->addWidget(status_);
    // The status line wraps rather than widening the window.
    status_->setWordWrap(true);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FitScreen(owner);
}

// The menu of a directory's tile.
void MapWindow::MakeMenu() {
    menu_->setObjectName(QStringLiteral("MapMenu"));
    explore_ = menu_->addAction(QStringLiteral("Explore"));
    console_ = menu_->addAction(QStringLiteral("Console"));
    clear_ = menu_->addAction(QStringLiteral("Clear"));
    delete_ = menu_->addAction(QStringLiteral("Delete"));
    trash_ = menu_->addAction(QStringLiteral("Move to Trash"));
    undoTrash_ = menu_->addAction(QStringLiteral("Undo Move to Trash"));
    undoTrash_->setEnabled(false);
    connect(trashActions_, &TrashActions::UndoAvailable, undoTrash_, &QAction::setEnabled);
    menu_->addSeparator();
    rescan_ = menu_->addAction(QStringLiteral("Rescan"));
}

// The map, its breadcrumb, legend and details tabs choose for each other.
void MapWindow::ConnectViews() {
    connect(view_, &MapView::SelectionChanged, this, &MapWindow::Selected);
    connect(view_, &MapView::ZoomChanged, this, &MapWindow::Zoomed);
    connect(view_, &MapView::MenuRequested, this, [this](MapTree::Node n, QPoint pos) {
        // From the event loop, once the view's mouse event is done.
        QTimer::singleShot(0, this, [this, n, pos] { OpenMenu(n, pos); });
    });
    connect(view_, &MapView::FileMenuRequested, this, &MapWindow::OpenFileMenu);
    connect(details_, &MapDetails::MenuRequested, this, [this](MapTree::Node n, QPoint pos) {
        QTimer::singleShot(0, this, [this, n, pos] { OpenMenu(n, pos); });
    });
    connect(breadcrumb_, &MapBreadcrumb::Chosen, view_, &MapView::ZoomTo);
    connect(legend_, &MapLegend::Chosen, view_, &MapView::SetOutline);
    connect(view_, &MapView::OutlineCleared, legend_, &MapLegend::Clear);
    connect(details_, &MapDetails::Chosen, view_, &MapView::Select);
    connect(tabs_, &DetailsTabs::FileDirChosen, this, &MapWindow::SelectDir);
    connect(tabs_, &DetailsTabs::FileMenuRequested, this, &MapWindow::OpenFileMenu);
}

// 900 by 600 where the screen has room, else as much of the screen's free area as leaves room
// for a window manager's frame; centred on the owner's screen.
void MapWindow::FitScreen(QWidget* owner) {
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return resize(900, 600);
    const QRect free = screen->availableGeometry();
    const QSize size = QSize(900, 600).boundedTo(free.size() - QSize(32, 64));
    resize(size);
    move(free.center() - QPoint(size.width() / 2, size.height() / 2));
}

// A build still running reads DirList, and a layout of the view reads the tree: both end before
// the tree goes (the members go before the child widgets).
MapWindow::~MapWindow() {
    StopBuilding();
    view_->SetTree(nullptr, MapTree::kNone, MapTree::kNone);
}

void MapWindow::StopBuilding() {
    ++generation_;
    building_.Wait();
}

void MapWindow::WorkStarted() {
    StopBuilding();
    if (tree_) {
        if (view_->Top() != MapTree::kNone) topPath_ = tree_->PathText(view_->Top());
        if (view_->Selected() != MapTree::kNone) selectedPath_ = tree_->PathText(view_->Selected());
    }
    ShowNoTree(kWalking);
}

void MapWindow::ShowNoTree(const QString& message) {
    view_->SetTree(nullptr, MapTree::kNone, MapTree::kNone);
    view_->SetMessage(message);
    breadcrumb_->Show(nullptr, MapTree::kNone);
    details_->Show(nullptr, MapTree::kNone);
    details_->SetCaveat({});
    legend_->Show(nullptr);
    tabs_->ShowScan(nullptr);
    fileTiles_->SetScan(nullptr, false);
    status_->clear();
    setWindowTitle(kTitle);
    tree_.reset();
}

// The tree of a large scan takes tens of milliseconds: it is built on a thread of its own while
// the window goes on serving events. Nothing changes DirList meanwhile: every change is an
// engine call, and each starts with WorkStarted, which waits for the build.
void MapWindow::WorkFinished() {
    StopBuilding();
    ShowNoTree(QStringLiteral("Preparing the map\u2026"));
    // A new scan numbers its colours afresh; a rescan or a refresh keeps them.
    if (const auto scan = std::make_pair(link_.state->ScanRoot, link_.state->StartTime);
        scan != coloursFor_) {
        palette_.Reset();
        coloursFor_ = scan;
    }
    // The first layout and picture are made there too, for the view's size and look now and the
    // zoom to come back to.
    auto built = std::make_shared<Built>();
    building_.Start(
        this,
        [built, dirs = &link_.state->Dirs, palette = &palette_, topPath = topPath_,
         makeMode = colourModes_->Chosen(), choice = modeChoice_, bounds = view_->LayoutBounds(),
         options = view_->LayoutOptions(), look = view_->Picture(nullptr, nullptr)]() mutable {
            built->tree = std::make_unique<MapTree>(*dirs);
            const MapTree& tree = *built->tree;
            if (tree.empty()) return;
            built->colours = palette->For(tree);
            MapTree::Node top = topPath.empty() ? MapTree::kNone : tree.FindPath(topPath);
            if (top == MapTree::kNone) top = tree.Root();
            look.tree = &tree;
            built->mode = makeMode(tree, built->colours);
            built->modeChoice = choice;
            look.mode = built->mode;
            built->frame = MakeFrame(look, top, bounds, options);
        },
        [this, built, generation = generation_] {
            if (generation == generation_) TreeReady(*built);
        });
}

void MapWindow::TreeReady(Built& built) {
    building_.Wait();
    if (!built.tree || built.tree->empty()) return ShowNoTree(kNoScan);
    tree_ = std::move(built.tree);
    colours_ = built.colours;
    const MapTree::Node top = built.frame.top;
    MapTree::Node selected =
        selectedPath_.empty() ? MapTree::kNone : tree_->FindPath(selectedPath_);
    if (selected == MapTree::kNone) selected = top;
    view_->SetTree(tree_.get(), top, selected, built.mode);
    legend_->Show(built.mode.get());
    if (built.modeChoice != modeChoice_) BuildColourMode();  // chosen while the tree was built
    view_->Adopt(std::move(built.frame));
    breadcrumb_->Show(tree_.get(), top);
    details_->Show(tree_.get(), selected);
    // A scan opened from a file is never read again from this machine's disk.
    const bool saved = link_.shownFile && !link_.shownFile().empty();
    tabs_->ShowScan(link_.state, saved);
    fileTiles_->SetScan(link_.state, saved);
    tabs_->ShowDir(tree_->PathText(selected), tree_->Path(selected), selected == tree_->Root());
    ShowGaps(FromBytes(std::to_string(tree_->Records()) + " directories, " +
                       HumanSize(tree_->TreeSize(tree_->Root()))));
}

// A kind or age mode takes about 0.1 s for a million directories: one the user chooses is built
// on the thread the trees are built on, and a tree's build drops it (the new tree gets its own).
void MapWindow::BuildColourMode() {
    if (!tree_) return;
    ++generation_;  // an older choice's mode is dropped
    auto mode = std::make_shared<std::shared_ptr<const ColourMode>>();
    building_.Start(
        this,
        [mode, make = colourModes_->Chosen(), tree = tree_.get(), colours = colours_] {
            *mode = make(*tree, colours);
        },
        [this, mode, generation = generation_] {
            if (generation != generation_) return;
            building_.Wait();
            view_->SetColourMode(*mode);
            legend_->Show(mode->get());
        });
}

// The same at once, for a mode the window chooses itself.
void MapWindow::ColourModeChanged() {
    if (!tree_) return;
    view_->SetColourMode(colourModes_->Chosen()(*tree_, colours_));
    legend_->Show(view_->Mode().get());
}

void MapWindow::ShowGrowth(std::shared_ptr<const store::Growth> growth, const QString& since) {
    const bool wasBuilding = !tree_ && building_.Running();
    StopBuilding();  // whose mode may read growth_
    growth_ = std::move(growth);
    growthSince_ = since;
    growthEntry_->setEnabled(growth_ != nullptr);
    fileMenu_->GrowthShown(growth_ != nullptr);
    details_->SetGrowth(growth_);
    {
        // An end comes before an engine call, which drops the tree: nothing to paint again.
        const QSignalBlocker quiet(colourModes_);
        (growth_ ? growthEntry_ : colourModes_->Entry(0))->setChecked(true);
    }
    if (wasBuilding) return WorkFinished();
    if (!growth_ || !tree_) return;
    ColourModeChanged();
    details_->Show(tree_.get(), view_->Selected());
    ShowGaps({});
}

// A stopped or incomplete scan says so in the title, the status line and the details pane, so
// that its figures are not taken for the disk's.
void MapWindow::ShowGaps(const QString& figures) {
    const ScanGaps& gaps = link_.state->Gaps;
    const QString title = FromBytes(GapsTitle(gaps));
    const QString sentence = FromBytes(GapsSentence(gaps));
    QString name = kTitle;
    if (const QString file = fileMenu_->FileTitle(); !file.isEmpty())
        name += QStringLiteral(" \u2014 ") + file;
    if (growth_) name += QStringLiteral(" \u2014 growth since ") + growthSince_;
    setWindowTitle(title.isEmpty() ? name : name + QStringLiteral(" - ") + title);
    if (!growth_) {
        status_->setTextFormat(Qt::AutoText);
        status_->setText(sentence.isEmpty() ? figures : figures + QStringLiteral(". ") + sentence);
        return details_->SetCaveat(sentence);
    }
    // The legend of the growth colours, then the total's change.
    QString shown;
    for (const LegendEntry& e : GrowthMode(growth_)->Legend())
        shown += QStringLiteral("<span style=\"color:%1\">\u25a0</span>&nbsp;%2 &nbsp; ")
                     .arg(QColor(e.colour).name(), e.label);
    shown += FromBytes(
                 GrowthTotalText(growth_->OldTotal(), growth_->OldTotal() + growth_->TotalChange()))
                 .toHtmlEscaped();
    if (!sentence.isEmpty()) shown += QStringLiteral(". ") + sentence.toHtmlEscaped();
    status_->setTextFormat(Qt::RichText);
    status_->setText(shown);
    details_->SetCaveat(sentence);
}

void MapWindow::Selected(MapTree::Node node) {
    details_->Show(tree_.get(), node);
    if (!tree_ || node == MapTree::kNone) return;
    selectedPath_ = tree_->PathText(node);
    tabs_->ShowDir(selectedPath_, tree_->Path(node), node == tree_->Root());
    if (!followingList_) SelectRowOf(selectedPath_);
}

// The row chosen in the list (by the keys, a click, the row its menu is for) is chosen here too;
// a directory outside the zoom brings the whole scan back into view.
void MapWindow::FollowList(const QModelIndex& current) {
    if (!tree_ || !current.isValid() || followingList_) return;
    const std::optional<std::string> dir =
        link_.list->Rows().DirOfRow(current.row(), link_.state->ScanRoot);
    const MapTree::Node n = dir ? tree_->FindPath(*dir) : MapTree::kNone;
    if (n == MapTree::kNone || n == view_->Selected()) return;
    followingList_ = true;
    MapTree::Node above = n;
    while (above != MapTree::kNone && above != view_->Top()) above = tree_->Parent(above);
    if (above == MapTree::kNone) view_->ZoomTo(tree_->Root());
    view_->Select(n);
    followingList_ = false;
}

// A directory named by its path (a largest file's), selected as a click on its tile would; one
// outside the zoom brings the whole scan back into view.
void MapWindow::SelectDir(const std::string& path) {
    const MapTree::Node n = tree_ ? tree_->FindPath(path) : MapTree::kNone;
    if (n == MapTree::kNone) return;
    MapTree::Node above = n;
    while (above != MapTree::kNone && above != view_->Top()) above = tree_->Parent(above);
    if (above == MapTree::kNone) view_->ZoomTo(tree_->Root());
    view_->Select(n);
}

void MapWindow::Zoomed(MapTree::Node top) {
    breadcrumb_->Show(tree_.get(), top);
    if (tree_) topPath_ = tree_->PathText(top);
}

void MapWindow::SelectRowOf(const std::string& path) {
    RowModel& rows = link_.list->Rows();
    const std::optional<int> row = rows.RowOfDir(path);
    if (!row) return;
    const QModelIndex index = rows.index(*row);
    link_.list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    link_.list->scrollTo(index);
}

}  // namespace talvek::ui
