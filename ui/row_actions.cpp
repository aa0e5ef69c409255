#include "ui/row_actions.h"

#include "results/copy_text.h"
#include "scan/scan_state.h"
#include "ui/row_list_view.h"

#include <QAction>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace talvek::ui {

namespace {

// The clipboard's text, grown by doubling through reserve(). QByteArray::append grows into a
// new block and copies, keeping the old block until the copy is done (the bytes might come
// from it): twice the text at the peak, 270 MB for a million rows. reserve() grows through
// realloc, which for a block this size moves its pages instead of its bytes.
class GrowingText {
  public:
    qsizetype size() const { return bytes_.size(); }
    void append(const char* data, qsizetype n) {
        if (bytes_.capacity() - bytes_.size() < n)
            bytes_.reserve(std::max(2 * bytes_.capacity(), bytes_.size() + n));
        bytes_.append(data, n);
    }
    QByteArray Take() { return std::move(bytes_); }

  private:
    QByteArray bytes_;
};

}  // namespace

RowActions::RowActions(const RowActionControls& controls) : QObject(controls.window), c_(controls) {
    selectedRowClick_ = new QTimer(this);
    selectedRowClick_->setSingleShot(true);
    connect(selectedRowClick_, &QTimer::timeout, this, &RowActions::QueueClick);
    ConnectControls();
}

void RowActions::ConnectControls() {
    c_.list->installEventFilter(this);
    viewport_ = c_.list->viewport();
    viewport_->installEventFilter(this);
    // Menu items run from the event loop once the menu's own exec has returned.
    const auto queued = Qt::QueuedConnection;
    connect(c_.explore, &QAction::triggered, this, &RowActions::ListBox1DblClick, queued);
    connect(c_.console, &QAction::triggered, this, &RowActions::Can1Click, queued);
    connect(c_.clear, &QAction::triggered, this, &RowActions::Clear1Click, queued);
    connect(c_.remove, &QAction::triggered, this, &RowActions::Delete1Click, queued);
    connect(c_.copyAll, &QPushButton::clicked, this, &RowActions::b_copy_allClick);

    // Only the user's changes of the selected row open the menu: a selection change counts
    // while an input event of the list is handled, and not while the program adds, clears or
    // removes rows (the view moves the selection along with the rows).
    RowModel& rows = c_.list->Rows();
    const auto begin = [this] { ++rowChanges_; };
    const auto end = [this] { --rowChanges_; };
    connect(&rows, &RowModel::modelAboutToBeReset, this, begin);
    connect(&rows, &RowModel::modelReset, this, end);
    connect(&rows, &RowModel::rowsAboutToBeInserted, this, begin);
    connect(&rows, &RowModel::rowsInserted, this, end);
    connect(&rows, &RowModel::rowsAboutToBeRemoved, this, begin);
    connect(&rows, &RowModel::rowsRemoved, this, end);
    connect(c_.list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (inInput_ && rowChanges_ == 0) {
            selectedRowClick_->stop();  // the press changed the selection after all: one menu
            QueueClick();
        }
    });
}

bool RowActions::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            MarkInput();
            break;
        default:
            break;
    }
    // The viewport is compared by address only: events still come while the list is destroyed.
    const bool button = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                        type == QEvent::MouseButtonRelease;
    if (watched != viewport_ || !button) return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The second press of a double click comes as a double click event.
    if (type != QEvent::MouseButtonRelease) ListBox1MouseDown(mouse->position().toPoint());
    // Only the left button selects a row and double-clicks; Qt's view would select with any,
    // and a right click would then open the row menu, which belongs to no button.
    if (mouse->button() != Qt::LeftButton) return true;
    if (type == QEvent::MouseButtonPress) PressOnSelectedRow(mouse->position().toPoint());
    if (type == QEvent::MouseButtonDblClick) {
        selectedRowClick_->stop();
        QTimer::singleShot(0, this, &RowActions::ListBox1DblClick);
    }
    return false;
}

void RowActions::ListBox1MouseDown(QPoint pos) { lastPress_ = pos; }

// Mapped to the screen when the menu opens: the window may have moved since the press, and only
// the platform knows where its client area is (a window manager's frame lies around it).
QPoint RowActions::PopupPoint() const {
    const std::optional<int> row = SelectedRow();
    const QRect shown =
        row ? c_.list->visualRect(c_.list->Rows().index(*row)) & viewport_->rect() : QRect();
    if (shown.isEmpty() || (lastPress_ && shown.contains(*lastPress_)))
        return viewport_->mapToGlobal(lastPress_.value_or(QPoint(0, 0)));
    // Chosen by the keys: at the row, a little in from its left end.
    return viewport_->mapToGlobal(QPoint(shown.left() + shown.height(), shown.center().y()));
}

void RowActions::MarkInput() {
    if (inInput_) return;
    inInput_ = true;
    // Runs once this event (and any others already queued with it) has been handled.
    QTimer::singleShot(0, this, [this] { inInput_ = false; });
}

// The view changes no selection for such a press, so no selection change opens the menu.
void RowActions::PressOnSelectedRow(QPoint pos) {
    const QModelIndex index = c_.list->indexAt(pos);
    if (!index.isValid() || !c_.list->IsRowSelected(index.row())) return;
    selectedRowClick_->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void RowActions::QueueClick() {
    if (clickQueued_) return;
    clickQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        clickQueued_ = false;
        ListBox1Click();
    });
}

void RowActions::ListBox1Click() {
    const std::optional<int> row = SelectedRow();
    if (!row) return;
    c_.state->Status.Set(c_.list->Rows().Row(*row));
    c_.menu->exec(PopupPoint());
}

std::optional<int> RowActions::SelectedRow() const { return c_.list->SelectedRow(); }

void RowActions::ListBox1DblClick() { DoDirAction(DirAction::Explore); }
void RowActions::Can1Click() { DoDirAction(DirAction::Console); }
void RowActions::Clear1Click() { DoDirAction(DirAction::Clear); }
void RowActions::Delete1Click() { DoDirAction(DirAction::Delete); }

void RowActions::DoDirAction(DirAction action) {
    const std::optional<int> index = SelectedRow();
    if (!index || !c_.list->IsRowSelected(*index)) return;
    const std::string row = c_.list->Rows().Row(*index);
    // The root this row was found with: a START while a box is open may change the scan root.
    const std::string root = c_.state->ScanRoot;
    const std::optional<std::string> dir = c_.list->Rows().DirOfRow(*index, root);
    if (!dir) return;
    if (!c_.actions->Do(action, root, *dir) || action != DirAction::Delete) return;
    // The box let events run: a refresh may have rewritten the list meanwhile, and then the row
    // at that index is another directory's.
    RowModel& rows = c_.list->Rows();
    if (*index < rows.RowCount() && rows.Row(*index) == row) {
        // The view moves the selection off the row as it goes: not the user's doing.
        ++rowChanges_;
        rows.RemoveRow(*index);
        --rowChanges_;
    }
}

void RowActions::b_copy_allClick() {
    // The rows written one by one into the clipboard's own buffer: no string per row, no
    // second copy of the text.
    const RowModel& rows = c_.list->Rows();
    GrowingText text;
    AppendCopyAllText(text, static_cast<size_t>(rows.RowCount()), [&](size_t i, std::string& out) {
        rows.AppendRow(static_cast<int>(i), out);
    });
    // The bytes as they are (a name need not be UTF-8): served as text/plain and, on X11, as
    // UTF8_STRING. The clipboard takes ownership.
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/plain"), text.Take());
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}

}  // namespace talvek::ui
