#include "ui/map_file_tiles.h"

#include "platform/platform.h"
#include "results/dir_file_rows.h"
#include "results/treemap_files.h"
#include "scan/scan_state.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace talvek::ui {

namespace {

// The files a directory's tile may show, and the directories a job lists before it hands them
// over.
constexpr size_t kMostFiles = 100;
constexpr size_t kDirsPerJob = 24;
// A scope with hard links counted once copies the scan's ledger of links on the window's thread
// (DirScopeOf); past this many links, one directory a job, as a Files tab's selection costs.
constexpr size_t kLinksForOneAJob = 10'000;

}  // namespace

MapFileTiles::MapFileTiles(MapView* view, QObject* parent)
    : QObject(parent), view_(view), lister_(ListDirFiles) {
    // Queued: the view takes layouts while it paints.
    connect(view_, &MapView::LaidOut, this, &MapFileTiles::Follow, Qt::QueuedConnection);
}

void MapFileTiles::SetScan(const ScanState* state, bool saved) {
    job_.Stop();
    state_ = state;
    saved_ = saved;
    lists_.clear();
    failed_.clear();
    if (state_) Follow();
}

// The lists of the holders now, kept; the others dropped; the missing ones asked for.
void MapFileTiles::Follow() {
    const MapTree* tree = view_->Tree();
    // A stretched picture or a zoom's old one: the layout it waits for says what it needs.
    if (!state_ || !tree || !view_->Fresh()) return;
    const std::vector<MapTree::Node> holders = view_->FileHolderNodes();
    MapView::FileLists kept;
    std::vector<MapTree::Node> missing;
    for (const MapTree::Node n : holders) {
        if (const auto it = lists_.find(n); it != lists_.end()) {
            kept.emplace(n, it->second);
        } else if (!failed_.contains(n) && tree->Path(n) != DirList::kNoPath) {
            missing.push_back(n);
        }
    }
    lists_ = std::move(kept);
    if (saved_) return ListSaved(missing);
    if (missing.empty()) {
        job_.Stop();
    } else {
        ListDisk(std::move(missing));
    }
    if (view_->Lists().size() != lists_.size()) view_->SetFileLists(lists_);
}

void MapFileTiles::ListSaved(const std::vector<MapTree::Node>& missing) {
    const FileTally* kept = state_->Files.get();
    for (const MapTree::Node n : missing) {
        DirFiles files;
        if (kept) files = KeptFilesIn(*kept, view_->Tree()->PathText(n), platform::kSeparator);
        if (files.files.empty()) {
            failed_.insert(n);
        } else {
            lists_.emplace(n, std::make_shared<const DirFiles>(LargestFiles(files, kMostFiles)));
        }
    }
    view_->SetFileLists(lists_);
}

void MapFileTiles::ListDisk(std::vector<MapTree::Node> missing) {
    const bool heavy = state_->Options.linksOnce && state_->Links.size() > kLinksForOneAJob;
    missing.resize(std::min(missing.size(), heavy ? size_t{1} : kDirsPerJob));
    std::vector<DirScope> scopes;
    scopes.reserve(missing.size());
    for (const MapTree::Node n : missing)
        scopes.push_back(DirScopeOf(*state_, view_->Tree()->Path(n)));
    auto found = std::make_shared<std::vector<std::shared_ptr<const DirFiles>>>(missing.size());
    job_.Start(
        this,
        [found, scopes = std::move(scopes), lister = lister_, listed = listed_, here = listedHere_,
         window = std::this_thread::get_id()](const std::atomic<bool>& stop) {
            for (size_t i = 0; i < scopes.size() && !stop.load(); ++i) {
                const DirFiles all = lister(scopes[i], stop);
                listed->fetch_add(1);
                if (std::this_thread::get_id() == window) here->fetch_add(1);
                if (all.stopped || all.skipped || all.error != 0 || all.files.empty()) continue;
                (*found)[i] = std::make_shared<const DirFiles>(LargestFiles(all, kMostFiles));
            }
        },
        [this, found, missing = std::move(missing)] {
            for (size_t i = 0; i < missing.size(); ++i) {
                if ((*found)[i]) {
                    lists_.emplace(missing[i], (*found)[i]);
                } else {
                    failed_.insert(missing[i]);
                }
            }
            view_->SetFileLists(lists_);
            Follow();  // the next directories of the same layout
        });
}

}  // namespace talvek::ui
