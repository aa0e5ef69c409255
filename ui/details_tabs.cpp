/*
 * Fills the tabs from one ScanState and keeps them in step with the selected directory. ShowScan
 * resets the selection and refills the lists; ShowDir then names a directory, and ShowSubtree
 * decides whose kinds and ages to show: the scan's tally, a finished subtree walk, or a note while
 * a walk runs. The walks report back through Progress and Ready, which are matched against dir_ so
 * that news of another directory is ignored. The state is held as a bare pointer, so it must stay
 * valid until the next ShowScan.
 */
#include "ui/details_tabs.h"

#include "platform/platform.h"
#include "results/tally_rows.h"
#include "scan/scan_state.h"
#include "ui/files_tab.h"
#include "ui/map_details.h"
#include "ui/subtree_tally_job.h"
#include "ui/text_bytes.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace talvek::ui {

namespace {

const QString kNoTally = QStringLiteral(
    "This scan holds no largest files, kinds or ages (a save holds them only when made with "
    "them).");

// A role of its own, so that one cell can hold both a sort value and the bytes or line kept under
// kValueRole.
constexpr int kSortRole = Qt::UserRole + 1;
// Thousandths of the whole, 0 to 1000, from which ShareBar draws its width.
constexpr int kTenthsRole = Qt::UserRole + 2;
// A file's directory (column 0) and path (2), an error's protocol line.
constexpr int kValueRole = Qt::UserRole;

// Columns with a sort value sort by it, the others by their text.
class Item final : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The row on the left decides how the two are compared, so a column needs sort values in all
    // its rows or in none: a missing one on the right would count as 0. An item not yet in a list
    // compares by column 0.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(c, kSortRole);
        if (!a.isValid()) return text(c) < other.text(c);
        return a.toLongLong() < other.data(c, kSortRole).toLongLong();
    }
};

// The share column: a bar as long as the share behind its text.
class ShareBar final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int tenths = index.data(kTenthsRole).toInt();
        QRect bar = option.rect.adjusted(2, 3, -2, -3);
        // A share of 450 tenths in a bar area 200 pixels wide gives 200 * 450 / 1000 = 90 pixels.
        // The clamp keeps the bar inside its cell.
        bar.setWidth(bar.width() * std::clamp(tenths, 0, 1000) / 1000);
        painter->fillRect(bar, option.palette.color(QPalette::Highlight).lighter(160));
        // Drawn after the bar, so the text lies on top of it.
        QStyledItemDelegate::paint(painter, option, index);
    }
};

void SetCell(QTreeWidgetItem* item, int column, const std::string& text, int64_t sort,
             bool right = true) {
    item->setText(column, FromBytes(text));
    item->setData(column, kSortRole, static_cast<qlonglong>(sort));
    if (right) item->setTextAlignment(column, Qt::AlignRight);
}

// `ordered`: the rows' order is the first column's (the age classes, youngest first).
void FillShares(QTreeWidget* list, const std::vector<ShareRow>& rows, bool ordered) {
    // With sorting on, rows could move while they are being added. Turning it on again at the end
    // sorts them by the column the user last chose.
    list->setSortingEnabled(false);
    QList<QTreeWidgetItem*> items;
    for (const ShareRow& r : rows) {
        auto* item = new Item;
        item->setText(0, FromBytes(r.label));
        // The size is read before the append, so the first row gets 0, the second 1, and an
        // ascending sort gives back the order of `rows`.
        if (ordered) item->setData(0, kSortRole, static_cast<qlonglong>(items.size()));
        SetCell(item, 1, r.files, r.fileCount);
        SetCell(item, 2, r.size, r.bytes);
        SetCell(item, 3, r.share, r.tenths, false);
        item->setData(3, kTenthsRole, static_cast<int>(r.tenths));
        items.append(item);
    }
    list->addTopLevelItems(items);
    list->setSortingEnabled(true);
}

// Without known times a stored time would show as a false date, so each row gets dashes instead.
std::function<std::string(int64_t)> DateOf(const FileTally& tally) {
    if (!tally.TimesKnown()) return [](int64_t) { return std::string("----------"); };
    return platform::IsoDateText;
}

}  // namespace

DetailsTabs::DetailsTabs(QWidget* parent)
    : QTabWidget(parent),
      details_(new MapDetails(this)),
      filesTab_(new FilesTab(this)),
      tallies_(new SubtreeTallies(this)) {
    setObjectName(QStringLiteral("MapDetailsTabs"));
    // In the order of Tab.
    addTab(details_, QStringLiteral("Subdirectories"));
    addTab(filesTab_, QStringLiteral("Files"));
    // AddList inserts each page at its Tab value, so these calls must follow the order of the
    // enum: a page inserted too early would land at another index than its constant says.
    AddShareTabs();
    AddLargestFilesTab();
    AddErrorsTab();
    // The tab bar takes the focus from Tab too, so every tab is reachable from the keys.
    tabBar()->setFocusPolicy(Qt::StrongFocus);
    // Connected once the tabs exist, since adding the first one already changes the current index.
    ConnectSubtrees();
    connect(filesTab_, &FilesTab::FileMenuRequested, this, &DetailsTabs::FileMenuRequested);
    ShowScan(nullptr);
}

// Kinds largest first, ages youngest first; the share's bar takes the room left.
void DetailsTabs::AddShareTabs() {
    const QStringList shares{QStringLiteral("Files"), QStringLiteral("Size"),
                             QStringLiteral("Share")};
    kinds_ = AddList(kKinds, QStringLiteral("Kinds"), QStringList{QStringLiteral("Kind")} + shares,
                     &kindsNote_);
    ages_ = AddList(kAges, QStringLiteral("Ages"), QStringList{QStringLiteral("Age")} + shares,
                    &agesNote_);
    for (QTreeWidget* list : {kinds_, ages_}) {
        // The view does not take ownership of a delegate; making the list its parent frees it with
        // the list.
        list->setItemDelegateForColumn(3, new ShareBar(list));
        // AddList turned the stretching off, so this has to come after it.
        list->header()->setStretchLastSection(true);
    }
    kinds_->sortByColumn(2, Qt::DescendingOrder);
    // Column 0 sorts by the row number that FillShares stores, not by the age's label, so
    // ascending means youngest first.
    ages_->sortByColumn(0, Qt::AscendingOrder);
}

// Largest first; a click or Enter chooses the file's directory, a right click asks for its menu.
void DetailsTabs::AddLargestFilesTab() {
    files_ = AddList(kLargestFiles, QStringLiteral("Largest files"),
                     {QStringLiteral("Size"), QStringLiteral("Modified"), QStringLiteral("Path")},
                     &filesNote_);
    files_->sortByColumn(0, Qt::DescendingOrder);
    // The directory travels as raw bytes, because a name that is not valid UTF-8 would not survive
    // a trip through the shown text. A double click may emit the same directory more than once, as
    // a click and as an activation.
    const auto chosen = [this](QTreeWidgetItem* item) {
        const QByteArray dir = item->data(0, kValueRole).toByteArray();
        Q_EMIT FileDirChosen(std::string(dir.constData(), static_cast<size_t>(dir.size())));
    };
    connect(files_, &QTreeWidget::itemClicked, this, chosen);
    connect(files_, &QTreeWidget::itemActivated, this, chosen);
    files_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point is in the viewport's coordinates, which itemAt expects and which mapToGlobal must
    // start from; taken from the list itself, the menu would be off by the header's height. Below
    // the last row there is no item and no menu.
    connect(files_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QTreeWidgetItem* item = files_->itemAt(at);
        if (item == nullptr) return;
        const QByteArray path = item->data(2, kValueRole).toByteArray();
        Q_EMIT FileMenuRequested(std::string(path.constData(), static_cast<size_t>(path.size())),
                                 files_->viewport()->mapToGlobal(at));
    });
}

// By path; several rows selected at once, Ctrl+C copies their protocol lines.
void DetailsTabs::AddErrorsTab() {
    errors_ =
        AddList(kErrors, QStringLiteral("Errors"),
                {QStringLiteral("Code"), QStringLiteral("Error"), QStringLiteral("Path")}, nullptr);
    errors_->sortByColumn(2, Qt::AscendingOrder);
    errors_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The widget context limits the shortcut to when the list itself has the focus, so Ctrl+C in
    // another tab is left alone.
    auto* copy = new QShortcut(QKeySequence::Copy, errors_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this,
            [this] { QApplication::clipboard()->setText(SelectedErrorLines()); });
}

// The Files tab reads only while it is shown; the kinds and ages of a subtree are walked when
// one of their tabs is, and shown as the walk goes and ends.
void DetailsTabs::ConnectSubtrees() {
    // The current index has already changed when this runs, so ShowSubtree sees the new tab in
    // front and may start the walk it held back before.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        filesTab_->SetActive(index == kFiles);
        if (index == kKinds || index == kAges) ShowSubtree();
    });
    // ShowSubtree now finds the finished tally and fills the lists from it.
    connect(tallies_, &SubtreeTallies::Ready, this, [this](const std::string& dir) {
        if (dir == dir_) ShowSubtree();
    });
    connect(tallies_, &SubtreeTallies::Progress, this,
            [this](const std::string& dir, uint64_t dirs, uint64_t files, int64_t bytes) {
                if (dir == dir_) SetShareNote(SubtreeWalkingNote(dir, dirs, files, bytes));
            });
}

// Builds a page with an optional note above a sortable list and puts it at index `tab`. `note`
// receives the label; null makes a page without one.
QTreeWidget* DetailsTabs::AddList(Tab tab, const QString& title, const QStringList& columns,
                                  QLabel** note) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The ignored width lets a long note wrap to the pane rather than force the pane wider.
    if (note) {
        *note = new QLabel(page);
        (*note)->setWordWrap(true);
        (*note)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(*note);
    }
    auto* list = new QTreeWidget(page);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(false);
    list->setSortingEnabled(true);
    layout->addWidget(list, 1);
    insertTab(tab, page, title);
    return list;
}

// The tallies of subtrees are of the records shown: a new tree (after a scan, a rescan, a
// refresh) drops them.
void DetailsTabs::ShowScan(const ScanState* state, bool saved) {
    // Set before the calls below, since ShowShares reads state_ to tell a scan without a tally
    // from no scan at all.
    state_ = state;
    saved_ = saved;
    // Forgetting the directory makes the next ShowDir refresh the kinds and ages even when it
    // names the same path as before.
    dir_.clear();
    id_ = DirList::kNoPath;
    root_ = true;
    filesTab_->SetScan(state, saved);
    // A saved scan hands over no state, so its subtrees are not walked on this machine's disk.
    tallies_->SetScan(state && !saved ? state : nullptr);
    files_->clear();
    ShowErrors(state);
    ShowShares(state ? state->Files.get() : nullptr, {});
    if (state && state->Files) return ShowFiles(*state);
    filesNote_->setText(state ? kNoTally : QString());
    filesNote_->setVisible(state != nullptr);
}

void DetailsTabs::ShowDir(const std::string& dir, DirList::PathId id, bool root) {
    // Passed on before the test for an unchanged directory, so the Files tab hears of each call.
    filesTab_->ShowDir(dir, id);
    if (dir == dir_) return;
    dir_ = dir;
    id_ = id;
    root_ = root;
    ShowSubtree();
}

// Takes the first source that applies, and is run again whenever that may have changed. For a
// subdirectory of a fresh scan with Files in front, the first pass finds no tally, empties the
// lists and stops. Opening Kinds brings a second pass, which requests the walk; Ready brings a
// third, which finds the result.
void DetailsTabs::ShowSubtree() {
    if (!state_ || dir_.empty()) return;
    if (tallies_->Walking() != dir_) tallies_->Stop();  // selected elsewhere
    // The scan's kinds and ages are of its walk: after a rescan below the root they are walked
    // again (a rescan of the root makes the tally afresh).
    const FileTally* tally = state_->Files.get();
    // A tally knows whether its kinds and ages still hold; without one, the protocol's lines have
    // to tell.
    const bool rescanned =
        tally ? !tally->KindsAndAgesCurrent() : RescannedSinceWalk(state_->Log.Lines());
    // A save shows the whole scan's figures for any directory, so the note says when they are not
    // the selected subtree's or are from before a rescan.
    if (saved_)
        return ShowShares(state_->Files.get(), !root_      ? SavedSubtreeNote()
                                               : rescanned ? RescannedSaveNote()
                                                           : "");
    if (root_ && !rescanned) return ShowShares(state_->Files.get(), {});
    if (const SubtreeTally* t = tallies_->Find(dir_))
        return ShowShares(&t->files, SubtreeNote(dir_, t->errors.size()));
    // Emptied so that the previous directory's figures do not stand under the new selection.
    kinds_->clear();
    ages_->clear();
    // With neither tab in front no walk is started; currentChanged calls again when one is opened.
    if (currentIndex() != kKinds && currentIndex() != kAges) return SetShareNote({});
    SetShareNote(SubtreeWalkingNote(dir_, 0, 0, 0));
    tallies_->Request(dir_, id_);
}

void DetailsTabs::ShowShares(const FileTally* tally, const std::string& note) {
    kinds_->clear();
    ages_->clear();
    // `note` is not used here: without a tally the labels say that the scan holds none, or are
    // hidden when no scan is shown.
    if (!tally) {
        const bool scan = state_ != nullptr;
        for (QLabel* label : {kindsNote_, agesNote_}) {
            label->setText(scan ? kNoTally : QString());
            label->setVisible(scan);
        }
        return;
    }
    SetShareNote(note);
    FillShares(kinds_, KindRows(*tally), false);
    FillShares(ages_, AgeRows(*tally), true);
}

void DetailsTabs::SetShareNote(const std::string& note) {
    for (QLabel* label : {kindsNote_, agesNote_}) {
        label->setText(FromBytes(note));
        label->setVisible(!note.empty());
    }
}

void DetailsTabs::ShowFiles(const ScanState& state) {
    filesNote_->hide();
    const FileTally& tally = *state.Files;
    files_->setSortingEnabled(false);
    QList<QTreeWidgetItem*> items;
    for (const FileRow& r : FileRows(tally, DateOf(tally), platform::kSeparator)) {
        auto* item = new Item;
        SetCell(item, 0, r.size, r.bytes);
        // Sorted by the time itself, so files modified on the same day still have an order.
        SetCell(item, 1, r.modified, r.mtime, false);
        item->setText(2, FromBytes(r.path));
        item->setData(2, kValueRole,
                      QByteArray(r.path.data(), static_cast<qsizetype>(r.path.size())));
        // The sort value of this cell is under another role, so the directory's bytes can share
        // column 0 with the size.
        item->setData(0, kValueRole,
                      QByteArray(r.dir.data(), static_cast<qsizetype>(r.dir.size())));
        items.append(item);
    }
    files_->addTopLevelItems(items);
    files_->setSortingEnabled(true);
}

void DetailsTabs::ShowErrors(const ScanState* state) {
    errors_->setSortingEnabled(false);
    errors_->clear();
    // No scan shown (a walk under way) leaves the errors followed as they are.
    if (state) {
        // Root and start time together name the scan, so a later walk of the same root, with
        // another start, is told apart from this one.
        const std::string start =
            state->StartTime ? std::to_string(state->StartTime->time_since_epoch().count()) : "";
        errorLines_.Follow(state->ScanRoot + '\n' + start, state->Log.Lines(), rescans_);
    }
    // Without a scan the list is empty even though errorLines_ still holds its lines.
    const std::vector<ErrorRow> rows =
        state ? ErrorRows(errorLines_.Lines()) : std::vector<ErrorRow>{};
    QList<QTreeWidgetItem*> items;
    for (const ErrorRow& r : rows) {
        auto* item = new Item;
        // Sorted as a number, code 5 comes before 32; as text it would come after.
        SetCell(item, 0, r.code, r.number);
        item->setText(1, FromBytes(r.text));
        item->setText(2, FromBytes(r.path));
        item->setData(2, kValueRole,
                      QByteArray(r.path.data(), static_cast<qsizetype>(r.path.size())));
        // The whole protocol line, which SelectedErrorLines reads back for the clipboard.
        item->setData(0, kValueRole, FromBytes(r.line));
        items.append(item);
    }
    errors_->addTopLevelItems(items);
    errors_->setSortingEnabled(true);
    setTabText(kErrors, QStringLiteral("Errors (%1)").arg(rows.size()));
}

// Lines are parted by a newline with none after the last; no selection gives an empty string.
QString DetailsTabs::SelectedErrorLines() const {
    QStringList lines;
    for (const QTreeWidgetItem* item : errors_->selectedItems())
        lines.append(item->data(0, kValueRole).toString());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace talvek::ui
