// What the row menu's items do to a directory: Explore, Console, Clear and Delete, with their
// questions, error boxes and codes. The list and the map are two ways to choose the directory;
// both hand it here as the path's bytes (ending with the separator), with the scan root it was
// found under (Clear and Delete resolve the directory below it).
//
// Runs on the window's thread; the boxes are modal and let events run.
#pragma once

#include <QObject>

#include <string>

class QWidget;

namespace talvek::ui {

enum class DirAction { Explore, Console, Clear, Delete };

class DirActions final : public QObject {
    Q_OBJECT

  public:
    // `window` parents the boxes and owns this.
    explicit DirActions(QWidget* window);

    // True when the action did what it was asked: the helper started, or the directory was
    // cleared or removed. A refused question or a failure (shown in its box) is false.
    bool Do(DirAction action, const std::string& root, const std::string& dir);

  Q_SIGNALS:
    // The directory's contents may have changed on disk: a confirmed Clear (also one that
    // failed part-way) or a successful Delete. Emitted after its boxes have closed.
    void Changed(const std::string& dir);

  private:
    void ShowErrorCode(int code);

    QWidget* window_;
};

}  // namespace talvek::ui
