// The row menu, the double click, and Copy All.
//
// A change of the selected row by the user (mouse or keys) opens the row menu at the selected row
// (at the press on it, for a click), and so does a click on the row that is already selected; its
// items act (through DirActions) on the directory whose path the row ends with. The rows carry no
// link to their records: the path is found again by looking for the scan root in the row text, and
// DirList is neither read nor changed here.
//
// Everything runs on the window's thread. The menu and the boxes are modal; menu items and the
// double click run from the event loop, after the menu has closed and outside the list's own
// event handling, since the engine may yield and anything may run during a box.
#pragma once

#include "ui/dir_actions.h"

#include <QObject>
#include <QPoint>

#include <optional>
#include <string>

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;

namespace talvek {
struct ScanState;
}

namespace talvek::ui {

class RowListView;

// The window's controls the row actions use; all outlive the RowActions.
struct RowActionControls {
    QWidget* window;
    RowListView* list;
    QMenu* menu;
    QAction* explore;
    QAction* console;
    QAction* clear;
    QAction* remove;
    QPushButton* copyAll;
    ScanState* state;
    DirActions* actions;
};

class RowActions final : public QObject {
    Q_OBJECT

  public:
    // Connects the handlers to the controls. Parented to the window, which owns it.
    explicit RowActions(const RowActionControls& controls);

    // Handlers, named after their control and event.
    // `pos` in the list's client area (its viewport).
    void ListBox1MouseDown(QPoint pos);
    void ListBox1Click();
    void ListBox1DblClick();
    void Can1Click();
    void Clear1Click();
    void Delete1Click();
    void b_copy_allClick();

    void DoDirAction(DirAction action);
    // The first selected row, or the last row when none is selected; none for an empty list.
    std::optional<int> SelectedRow() const;

    // Where the row menu opens next, in screen pixels: at the last press when it was on the
    // selected row, else at the selected row as it is shown now.
    QPoint PopupPoint() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ConnectControls();
    // The row menu opens once per batch of selection changes, after the change's own event.
    void QueueClick();
    // An input event of the list is being handled.
    void MarkInput();
    // A left press on the row already selected: the menu opens unless the press turns out to be
    // the first of a double click, which explores instead.
    void PressOnSelectedRow(QPoint pos);

    RowActionControls c_;
    QWidget* viewport_ = nullptr;      // the list's client area, where mouse events arrive
    std::optional<QPoint> lastPress_;  // in the viewport
    QTimer* selectedRowClick_ = nullptr;
    bool clickQueued_ = false;
    bool inInput_ = false;
    // The program itself is changing the rows: selection changes raise no click.
    int rowChanges_ = 0;
};

}  // namespace talvek::ui
