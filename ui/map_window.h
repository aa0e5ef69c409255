// The second top-level window: the map of the last completed scan, its breadcrumb and details.
//
// The map shows the records in DirList, never a copy: while the main window runs an engine call
// (a walk, a refresh, a rescan) the records may change under it, so the map drops its tree when
// the call starts, says that a walk is in progress, and builds the tree again when it is done
// (on a thread of its own, keeping the zoom and the selection when their directories are still
// there).
//
// Choosing a directory selects its row in the main list when the row is shown (a selection made
// by the program, which opens no row menu), and choosing a row selects its directory here. A right
// click opens the row menu's actions for the directory (DirActions, the same boxes as from the
// list) and Rescan, which the main window runs as an engine call of its own. After a Clear or
// Delete, from either window, the main window rescans that directory, and the map follows as after
// any engine call. Move to Trash and its Undo are the map's own (TrashActions): after either,
// the main window rescans the item's parent. A file of the scan (a list's row, a tile) has a menu
// of its own (FileContextMenu, through OpenFileMenu).
#pragma once

#include "platform/platform.h"
#include "results/treemap_tree.h"
#include "scan/dirlist.h"
#include "store/save_format.h"
#include "ui/map_colours.h"
#include "ui/map_job.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QModelIndex;

namespace talvek {
struct ScanState;
}
namespace talvek::store {
class Growth;
}

namespace talvek::ui {

class DirActions;
class FileContextMenu;
class TrashActions;
class MapBreadcrumb;
class DetailsTabs;
class MapDetails;
class MapFileMenu;
class ColourModeMenu;
class MapLegend;
class MapFileTiles;
class MapView;
class RowListView;
enum class DirAction;

// What the map uses of the main window; all outlive the map.
struct MapLink {
    ScanState* state;
    RowListView* list;
    DirActions* actions;
    // Rescans a directory (by its path id) as the main window's next engine call.
    std::function<void(DirList::PathId)> rescan;
    // The File menu's: the shown scan's header for a save, a file opened into both windows (an
    // error text, empty once it is shown) and the file shown (empty: a scan of this run).
    std::function<store::SaveHeader()> header;
    std::function<std::string(const std::string&)> open;
    std::function<std::string()> shownFile;
    // The shown scan compared with a file (an error text, empty once the growth is shown), and
    // back to the shown scan.
    std::function<std::string(const std::string&)> compare;
    std::function<void()> leaveGrowth;
};

class MapWindow final : public QWidget {
    Q_OBJECT

  public:
    // A window of its own (not a child widget); `owner` deletes it.
    MapWindow(const MapLink& link, QWidget* owner);
    ~MapWindow() override;

    // The main window's engine calls: one started, and all of them done (also the state the
    // window opens in).
    void WorkStarted();
    void WorkFinished();

    MapView* View() const { return view_; }
    MapBreadcrumb* Breadcrumb() const { return breadcrumb_; }
    MapDetails* Details() const { return details_; }
    DetailsTabs* Tabs() const { return tabs_; }
    QMenu* Menu() const { return menu_; }
    MapFileMenu* FileMenu() const { return fileMenu_; }
    ColourModeMenu* ColourModes() const { return colourModes_; }
    MapLegend* Legend() const { return legend_; }
    QAction* RescanItem() const { return rescan_; }
    QAction* TrashItem() const { return trash_; }
    QAction* UndoTrashItem() const { return undoTrash_; }
    FileContextMenu* FileContext() const { return fileContext_; }
    MapFileTiles* FileTiles() const { return fileTiles_; }
    const MapTree* Tree() const { return tree_.get(); }

    // The comparison to show (none: its end), and the title of the file compared with: the
    // colours by growth (View), the figures of old and new in the details pane, the total
    // change in the status line. The tree stays: it is NEW's.
    void ShowGrowth(std::shared_ptr<const store::Growth> growth, const QString& since);
    const std::shared_ptr<const store::Growth>& Growth() const { return growth_; }
    QAction* GrowthEntry() const { return growthEntry_; }

    // The menu's actions for a directory of the tree.
    void DoAction(DirAction action, MapTree::Node node);
    void RescanNode(MapTree::Node node);
    // The menu of a file of the shown scan (its full path), at the click's global position.
    void OpenFileMenu(const std::string& file, QPoint globalPos);

  private:
    void LayOut(QWidget* owner);
    void MakeMenu();
    void ConnectViews();
    void FitScreen(QWidget* owner);
    void StopBuilding();
    void ShowNoTree(const QString& message);
    // What the building thread hands back.
    struct Built {
        std::unique_ptr<MapTree> tree;
        std::shared_ptr<const MapColours> colours;
        std::shared_ptr<const ColourMode> mode;
        unsigned modeChoice = 0;  // the choice it was built for
        MapFrame frame;
    };
    void TreeReady(Built& built);
    void ColourModeChanged();
    void BuildColourMode();
    void ShowGaps(const QString& figures);
    void OpenMenu(MapTree::Node node, QPoint globalPos);
    void MoveToTrash(MapTree::Node node);
    void Selected(MapTree::Node node);
    void Zoomed(MapTree::Node top);
    void SelectRowOf(const std::string& path);
    void FollowList(const QModelIndex& current);
    void SelectDir(const std::string& path);

    MapLink link_;
    std::unique_ptr<MapTree> tree_;
    // The build of the next tree, and which build is wanted (older results are dropped).
    MapJob building_;
    unsigned generation_ = 0;
    // The top-level directories' colours, kept while the scan (root and start) is the same.
    MapPalette palette_;
    std::shared_ptr<const MapColours> colours_;  // the shown tree's
    unsigned modeChoice_ = 0;                    // counts the changes of colour mode
    std::pair<std::string, std::optional<platform::TimePoint>> coloursFor_;
    // The comparison shown; the growth entry's mode reads it on the building thread, so it
    // changes only while no build runs.
    std::shared_ptr<const store::Growth> growth_;
    QString growthSince_;
    // Where the user was, by path, to find it again in a rebuilt tree.
    std::string topPath_;
    std::string selectedPath_;
    bool followingList_ = false;  // a selection the list made: not handed back to it

    MapBreadcrumb* breadcrumb_;
    MapView* view_;
    DetailsTabs* tabs_;
    MapDetails* details_;
    QLabel* status_;
    MapFileMenu* fileMenu_;
    ColourModeMenu* colourModes_;
    QAction* growthEntry_;
    MapLegend* legend_;
    QMenu* menu_;
    QAction* explore_;
    QAction* console_;
    QAction* clear_;
    QAction* delete_;
    QAction* rescan_;
    // Move to Trash and its Undo (the map's own: the main window's row menu stays as it is).
    TrashActions* trashActions_;
    QAction* trash_;
    QAction* undoTrash_;
    FileContextMenu* fileContext_;
    MapFileTiles* fileTiles_;
};

}  // namespace talvek::ui
