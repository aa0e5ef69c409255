// The modal chooser behind the directory box's button: the directory tree from "/", the chosen
// path under it, OK and Cancel.
//
// It is the program's own dialog rather than QFileDialog, because QFileDialog saves its history,
// last directory and view state to ~/.config/QtProject.conf whenever one is destroyed, with no
// option to turn that off; TALVEK keeps nothing on disk.
#pragma once

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace talvek::ui {

class DirectoryChooser final : public QDialog {
    Q_OBJECT

  public:
    DirectoryChooser(QWidget* parent, const QString& title, const QString& start);

    // The highlighted directory, absolute and with no trailing separator but for "/".
    QString Directory() const;
    // Highlights `dir` (an existing directory) and scrolls it into view.
    void SetDirectory(const QString& dir);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Follow();

    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* path_;
    bool following_ = false;  // the highlighted directory is kept in view while the tree loads
};

}  // namespace talvek::ui
