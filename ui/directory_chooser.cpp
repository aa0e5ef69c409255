/*
 * Shows a directory tree over a file system model and keeps the highlighted directory, the label
 * under the tree and the scroll position in step. SetDirectory sets the tree's current index; the
 * change signal then rewrites the label from Directory(). Since the model fills in later,
 * following_ stays set after that, and each batch of new rows brings a deferred Follow until a
 * press, wheel turn or key clears it.
 */
#include "ui/directory_chooser.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace talvek::ui {

DirectoryChooser::DirectoryChooser(QWidget* parent, const QString& title, const QString& start)
    : QDialog(parent),
      model_(new QFileSystemModel(this)),
      tree_(new QTreeView(this)),
      path_(new QLabel(this)) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("DirectoryChooser"));
    // Hidden directories take space too, so they are listed.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setRootPath(QStringLiteral("/"));
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(QStringLiteral("/")));
    // Column 0 holds the name and stays; the loop hides the rest.
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text shows a directory named "<b>x" as it is, not as markup.
    path_->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // setModel gives the tree a new selection model, so this connection has to come after it.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { path_->setText(Directory()); });
    // Keys arrive at the tree, clicks and wheel turns at its viewport, and drags of the bar at the
    // scroll bar itself, so all three are watched.
    for (QObject* input : {static_cast<QObject*>(tree_), static_cast<QObject*>(tree_->viewport()),
                           static_cast<QObject*>(tree_->verticalScrollBar())})
        input->installEventFilter(this);
    // The zero timer puts the scroll off until the model's signal has been delivered everywhere,
    // so the view has taken in the new rows first.
    const auto follow = [this] { QTimer::singleShot(0, this, &DirectoryChooser::Follow); };
    connect(model_, &QFileSystemModel::rowsInserted, this, follow);
    connect(model_, &QFileSystemModel::layoutChanged, this, follow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(path_);
    layout->addWidget(buttons);
    resize(460, 420);
    // Comes after the connections, so that the first highlight also fills the label.
    SetDirectory(start);
    tree_->setFocus();
}

QString DirectoryChooser::Directory() const {
    const QModelIndex current = tree_->currentIndex();
    return current.isValid() ? model_->filePath(current) : QStringLiteral("/");
}

void DirectoryChooser::SetDirectory(const QString& dir) {
    const QModelIndex index = model_->index(dir);
    // A path the model cannot resolve leaves the highlight and following_ as they were.
    if (!index.isValid()) return;
    tree_->setCurrentIndex(index);
    tree_->expand(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    following_ = true;
}

void DirectoryChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Scrolling means nothing to a view that has no size yet.
    tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

// The model reads the directories in the background, and the rows it adds and sorts above the
// highlighted directory push it down: it is scrolled back into view until the user takes over.
void DirectoryChooser::Follow() {
    if (following_) tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool DirectoryChooser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // Only notes that the user has taken over; the event still goes on to its widget.
            following_ = false;
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace talvek::ui
