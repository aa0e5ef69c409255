// The Files tab: the selected directory's own files, largest first (name, size, modified, kind).
//
// For a walk of this run the files are read from the disk when the directory is shown, on a
// worker (StoppableJob), below the scan root with the scan's options; showing another directory
// or another scan stops the listing under way. For a scan opened from a save the disk is never
// read (it may be another machine's): the tab shows the save's kept largest files that lie in
// the directory, and a note says that the save holds only those.
//
// A directory is read only while the tab is the one shown (SetActive): a click through the map
// lists nothing the user does not look at.
#pragma once

#include "results/dir_file_rows.h"
#include "scan/dir_files.h"
#include "scan/dirlist.h"
#include "ui/stoppable_job.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <string>

class QLabel;
class QTreeView;

namespace talvek {
class FileTally;
struct ScanState;
}  // namespace talvek

namespace talvek::ui {

class FilesModel;

class FilesTab final : public QWidget {
    Q_OBJECT

  public:
    // Runs on the worker; polls `stop`. ListShownDir by default.
    using Lister = std::function<DirFiles(const DirScope& scope, const std::atomic<bool>& stop)>;
    // The engine's listing, its look at a large directory shared by a few threads.
    static DirFiles ListShownDir(const DirScope& scope, const std::atomic<bool>& stop);

    explicit FilesTab(QWidget* parent = nullptr);

    // The scan the directories are of: read from the disk, or (`saved`) from its kept files;
    // nullptr: none. Stops a listing under way.
    void SetScan(const ScanState* state, bool saved);
    // The directory to show: its path as the records write it, and its path id in the scan.
    void ShowDir(const std::string& dir, DirList::PathId id);
    // Whether the tab is shown; a directory waiting to be read is read when it becomes so.
    void SetActive(bool active);

    QTreeView* List() const { return list_; }
    FilesModel* Model() const { return model_; }
    QLabel* Note() const { return note_; }
    // A listing is under way.
    bool Listing() const { return job_.Running(); }
    // The directory whose files are shown or being read; empty for none.
    const std::string& Dir() const { return dir_; }
    // For tests: until every listing started, stopped ones too, is over.
    void WaitIdle() { job_.WaitAll(); }
    // For tests: another way to read a directory (the engine's call by default).
    void SetLister(Lister lister) { lister_ = std::move(lister); }

  Q_SIGNALS:
    // The files of Dir() are in the list (or its error in the note).
    void Shown();
    // A right click on a file: its full path, and where to open its menu.
    void FileMenuRequested(const std::string& file, QPoint globalPos);

  private:
    void Load();
    void ListDisk();
    void SetNote(const std::string& text);

    QLabel* note_;
    QTreeView* list_;
    FilesModel* model_;
    Lister lister_;
    StoppableJob job_;
    const ScanState* state_ = nullptr;
    bool saved_ = false;
    bool active_ = false;
    bool pending_ = false;
    std::string dir_;
    DirList::PathId id_ = DirList::kNoPath;
};

}  // namespace talvek::ui
