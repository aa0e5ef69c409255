// The files the map shows in its large files tiles: for each layout, the directories whose files
// tiles are large enough (MapView::FileHolderNodes) have their largest files listed and handed to
// the view (MapView::SetFileLists).
//
// A scan of this run is listed from the disk (ListDirFiles, with the scan's rules) on a worker,
// never on the window's thread: a few dozen directories a job (one, when a scope copies a large
// ledger of hard links: DirScopeOf runs here), the lists handed over as each job ends, the next
// job started then. A new layout stops the job under way (StoppableJob) and lists
// what the new one needs; a list is kept while its directory shows files and dropped with the
// first layout that no longer shows them. Of each listing only its largest files are kept
// (LargestFiles). A scan opened from a save is never read from this machine's disk: its files are
// the save's kept largest files that lie directly in the directory (KeptFilesIn), found on the
// window's thread (at most the kept count per directory). A listing that fails (the directory is
// gone, unreadable, replaced by a link, on another file system with -x) or finds no file leaves
// the files tile as it is, and is not asked for again while the tree is the same.
//
// The scan state is read on the window's thread only (DirScopeOf), between engine calls: the map
// window hands it over with each new tree, and takes it back (SetScan(nullptr)) when a walk starts.
#pragma once

#include "scan/dir_files.h"
#include "ui/map_view.h"
#include "ui/stoppable_job.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_set>

namespace talvek {
struct ScanState;
}

namespace talvek::ui {

class MapFileTiles final : public QObject {
    Q_OBJECT

  public:
    using Lister = std::function<DirFiles(const DirScope&, const std::atomic<bool>&)>;

    // Follows `view`'s layouts; `view` outlives this.
    MapFileTiles(MapView* view, QObject* parent);

    // The scan of the tree the view shows; null: none (a walk runs), nothing is listed.
    void SetScan(const ScanState* state, bool saved);
    // For tests: what lists a directory (ListDirFiles by default).
    void SetLister(Lister lister) { lister_ = std::move(lister); }
    // Whether a job lists directories now.
    bool Listing() const { return job_.Running(); }
    // How many directories were listed from the disk, and how many of them on the window's
    // thread (never any: for tests).
    int Listed() const { return listed_->load(); }
    int ListedHere() const { return listedHere_->load(); }
    // Until every job started is over (for tests).
    void WaitIdle() { job_.WaitAll(); }

  private:
    void Follow();
    void ListSaved(const std::vector<MapTree::Node>& missing);
    void ListDisk(std::vector<MapTree::Node> missing);

    MapView* view_;
    const ScanState* state_ = nullptr;
    bool saved_ = false;
    Lister lister_;
    MapView::FileLists lists_;
    std::unordered_set<MapTree::Node> failed_;
    StoppableJob job_;
    std::shared_ptr<std::atomic<int>> listed_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> listedHere_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace talvek::ui
