// The tabs of the map's details pane: the selected directory's subdirectories (MapDetails) and
// own files (FilesTab), the kinds and age classes of the scan (when it kept them:
// ScanState::Files), its largest files and the directories it could not read (the protocol's
// error lines).
//
// The rows' texts come from results/tally_rows.h; the tabs only show and sort them. A click on
// a largest file asks for its directory (FileDirChosen), which the map window selects; a right
// click asks for the file's menu (FileMenuRequested).
#pragma once

#include "results/current_errors.h"
#include "scan/dirlist.h"

#include <QTabWidget>

#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace talvek {
class FileTally;
struct ScanState;
}  // namespace talvek

namespace talvek::ui {

class FilesTab;
class MapDetails;
class SubtreeTallies;

class DetailsTabs final : public QTabWidget {
    Q_OBJECT

  public:
    enum Tab { kSubdirectories, kFiles, kKinds, kAges, kLargestFiles, kErrors };

    explicit DetailsTabs(QWidget* parent = nullptr);

    // The scan's figures, or none (nullptr: no scan shown). `saved`: the scan was opened from a
    // save, whose directories are not read from this machine's disk.
    void ShowScan(const ScanState* state, bool saved = false);
    // The selected directory: its path as the records write it and its path id; `root`: the
    // scan's root.
    void ShowDir(const std::string& dir, DirList::PathId id, bool root);

    MapDetails* Details() const { return details_; }
    FilesTab* Files() const { return filesTab_; }
    SubtreeTallies* Tallies() const { return tallies_; }
    QTreeWidget* LargestFiles() const { return files_; }
    QTreeWidget* Kinds() const { return kinds_; }
    QTreeWidget* Ages() const { return ages_; }
    QTreeWidget* Errors() const { return errors_; }
    // The line above the files, kinds and ages: what the scan holds of them.
    QLabel* FilesNote() const { return filesNote_; }
    // The line above the kinds (the ages have the same): which figures they are.
    QLabel* KindsNote() const { return kindsNote_; }
    // `dir` (its path) is to be rescanned: the errors met before in its subtree go once the
    // rescan has written its own.
    void NoteRescan(const std::string& dir) { rescans_.push_back(dir); }
    // The selected error rows' protocol lines, one a line (what Ctrl+C copies).
    QString SelectedErrorLines() const;

  Q_SIGNALS:
    // A largest file was clicked or activated: its directory's path, as the scan names it.
    void FileDirChosen(const std::string& dir);
    // A right click on a file: its full path, and where to open its menu (FileContextMenu).
    void FileMenuRequested(const std::string& file, QPoint globalPos);

  private:
    QTreeWidget* AddList(Tab tab, const QString& title, const QStringList& columns, QLabel** note);
    void AddShareTabs();
    void AddLargestFilesTab();
    void AddErrorsTab();
    void ConnectSubtrees();
    void ShowFiles(const ScanState& state);
    void ShowErrors(const ScanState* state);
    // The kinds and ages of the selected directory: the scan's own for the root (and for any
    // directory of a save), else its subtree's, walked again when one of their tabs is shown.
    void ShowSubtree();
    void ShowShares(const FileTally* tally, const std::string& note);
    void SetShareNote(const std::string& note);

    MapDetails* details_;
    FilesTab* filesTab_;
    SubtreeTallies* tallies_;
    const ScanState* state_ = nullptr;
    bool saved_ = false;
    std::string dir_;  // the selected directory, and its path id
    DirList::PathId id_ = DirList::kNoPath;
    bool root_ = true;
    CurrentErrors errorLines_;
    std::vector<std::string> rescans_;  // asked for since the errors were last shown
    QTreeWidget* files_ = nullptr;
    QTreeWidget* kinds_ = nullptr;
    QTreeWidget* ages_ = nullptr;
    QTreeWidget* errors_ = nullptr;
    QLabel* filesNote_ = nullptr;
    QLabel* kindsNote_ = nullptr;
    QLabel* agesNote_ = nullptr;
};

}  // namespace talvek::ui
