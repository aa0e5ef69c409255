/*
 * Shows one directory's files, from the disk or from a save, in a sortable list under a note.
 * ShowDir empties the list and marks the directory pending; Load then runs at once if the tab is
 * active, otherwise when SetActive makes it so. Load fills the model itself from a save's kept
 * files, or leaves it to ListDisk, whose job reads and sorts on a worker before the model gets the
 * result. The header's sort indicator holds the wanted order for both routes, and both report with
 * Shown.
 */
#include "ui/files_tab.h"

#include "platform/platform.h"
#include "scan/scan_state.h"
#include "ui/files_model.h"
#include "ui/text_bytes.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace talvek::ui {

namespace {

FilesModel::Date DateOf(const FileTally* tally) {
    // Without known times the column shows ten dashes, as wide as a date such as 2026-12-31,
    // instead of a made-up day.
    if (tally && !tally->TimesKnown()) return [](int64_t) { return std::string("----------"); };
    return platform::IsoDateText;
}

// The look at each file is nearly all of a large listing's time; beyond four threads it gained
// nothing more on 300,000 files (one directory's lookups share its locks, and its listing is
// read by one thread).
unsigned ListingThreads() { return std::clamp(platform::AvailableCores(), 1u, 6u); }

}  // namespace

FilesTab::FilesTab(QWidget* parent)
    : QWidget(parent),
      note_(new QLabel(this)),
      list_(new QTreeView(this)),
      model_(new FilesModel(this)),
      lister_(ListShownDir) {
    setObjectName(QStringLiteral("FilesTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    note_->setWordWrap(true);
    // Ignored horizontally, so that a long path in the note wraps instead of forcing the tab
    // wider.
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    note_->hide();
    layout->addWidget(note_);
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);  // 300,000 rows: no row is measured
    list_->setAllColumnsShowFocus(true);
    list_->setSortingEnabled(true);
    list_->sortByColumn(static_cast<int>(FileColumn::Size), Qt::DescendingOrder);
    QHeaderView* header = list_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(static_cast<int>(FileColumn::Name), QHeaderView::Stretch);
    // Fixed widths: ResizeToContents would measure every row of a large listing.
    const QFontMetrics metrics = list_->fontMetrics();
    header->resizeSection(static_cast<int>(FileColumn::Size),
                          metrics.horizontalAdvance(QStringLiteral("1023.99 MB")) + 16);
    header->resizeSection(static_cast<int>(FileColumn::Modified),
                          metrics.horizontalAdvance(QStringLiteral("2026-12-31")) + 16);
    header->resizeSection(static_cast<int>(FileColumn::Kind),
                          metrics.horizontalAdvance(QStringLiteral(".jpeg_large")) + 16);
    layout->addWidget(list_, 1);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid() || dir_.empty()) return;
        // The click comes in viewport coordinates, so the viewport must map it: mapping through
        // list_ would be off by the header's height.
        Q_EMIT FileMenuRequested(dir_ + std::string(model_->Name(index.row())),
                                 list_->viewport()->mapToGlobal(at));
    });
}

DirFiles FilesTab::ListShownDir(const DirScope& scope, const std::atomic<bool>& stop) {
    return ListDirFilesShared(scope, stop, ListingThreads());
}

void FilesTab::SetScan(const ScanState* state, bool saved) {
    job_.Stop();
    state_ = state;
    saved_ = saved;
    // Forgetting the directory matters beyond the display: ShowDir ignores a path equal to dir_,
    // so the same directory of the new scan would never be loaded.
    dir_.clear();
    id_ = DirList::kNoPath;
    pending_ = false;
    model_->SetFiles({}, DateOf(nullptr));
    SetNote({});
}

void FilesTab::ShowDir(const std::string& dir, DirList::PathId id) {
    if (!state_ || dir == dir_) return;
    job_.Stop();
    dir_ = dir;
    id_ = id;
    // The old rows go as soon as dir_ changes, since the context menu joins dir_ with a row's
    // name: a leftover row would name a file in the wrong directory.
    model_->SetFiles({}, DateOf(nullptr));
    SetNote({});
    pending_ = true;
    if (active_) Load();
}

void FilesTab::SetActive(bool active) {
    active_ = active;
    if (active_ && pending_) Load();
}

void FilesTab::Load() {
    pending_ = false;
    if (!state_ || dir_.empty()) return;
    if (!saved_) return ListDisk();
    const FileTally* kept = state_->Files.get();
    if (!kept) {
        SetNote("This save holds no files (it was made without them).");
    } else {
        DirFiles files = KeptFilesIn(*kept, dir_, platform::kSeparator);
        // The note needs the count before the next line moves the files away.
        SetNote(KeptFilesNote(kept->largest().size(), files.files.size()));
        model_->SetFiles(std::move(files), DateOf(kept));
        const QHeaderView* header = list_->header();
        model_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    Q_EMIT Shown();
}

void FilesTab::ListDisk() {
    SetNote("Reading the files of " + dir_ + "\u2026");
    // The order the list shows is made on the worker too: a sort of 300,000 names takes longer
    // than the window may wait.
    const QHeaderView* header = list_->header();
    const auto column = static_cast<FileColumn>(header->sortIndicatorSection());
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    auto result = std::make_shared<DirFiles>();
    // The scope and the lister are captured by value here, on the calling thread, so the worker's
    // lambda touches neither state_ nor lister_. The two lambdas share only `result`: the first
    // fills it, the second moves it into the model.
    job_.Start(
        this,
        [result, scope = DirScopeOf(*state_, id_), lister = lister_, column,
         descending](const std::atomic<bool>& stop) {
            *result = lister(scope, stop);
            // Largest first is taken to be the order the lister returns, so that case skips the
            // sort; a lister given to SetLister has to keep to it.
            if (!(column == FileColumn::Size && descending)) SortFiles(*result, column, descending);
        },
        [this, result, column, descending] {
            SetNote(ListingNote(*result, dir_));
            model_->SetFiles(std::move(*result), DateOf(nullptr));
            // The header was clicked meanwhile.
            const QHeaderView* now = list_->header();
            // A click during the reading sorted only the empty model. If the job began with Size
            // descending and the header now says Name ascending, the rows arrive by size and are
            // sorted again here.
            if (now->sortIndicatorSection() != static_cast<int>(column) ||
                (now->sortIndicatorOrder() == Qt::DescendingOrder) != descending)
                model_->sort(now->sortIndicatorSection(), now->sortIndicatorOrder());
            Q_EMIT Shown();
        });
}

void FilesTab::SetNote(const std::string& text) {
    note_->setText(FromBytes(text));
    note_->setVisible(!text.empty());
}

}  // namespace talvek::ui
