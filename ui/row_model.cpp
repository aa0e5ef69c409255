/*
 * Rows go in at the end of rows_, and shown_ marks where the part known to the view ends; showing
 * only moves that mark inside an insert notification. A row's text is made on request, from
 * written_'s callback when one is set, else from texts_ or from the path node in dirs_.
 * ShowWritten and Clear switch between these sources through model resets.
 */
#include "ui/row_model.h"

#include "results/record_path.h"
#include "results/row_path.h"
#include "results/treemap_text.h"
#include "ui/text_bytes.h"

namespace talvek::ui {

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return FromBytes(Row(index.row()));
        default:
            return {};
    }
}

std::string RowModel::Row(int row) const {
    std::string text;
    AppendRow(row, text);
    return text;
}

void RowModel::AppendRow(int row, std::string& out) const {
    if (ShowsWritten()) return written_.write(static_cast<size_t>(row), out);
    const ListRow& r = rows_[static_cast<size_t>(row)];
    if (IsText(r)) {
        out += texts_[static_cast<size_t>(r.rootsize)];
    } else {
        AppendListRow(out, *dirs_, r);
    }
}

std::vector<std::string> RowModel::AllRows() const {
    std::vector<std::string> all;
    all.reserve(static_cast<size_t>(RowCount()));
    for (int i = 0; i < RowCount(); ++i) all.push_back(Row(i));
    return all;
}

std::optional<int> RowModel::RowOfDir(std::string_view path) const {
    if (ShowsWritten()) return written_.find(path);
    // One text row is enough to have every shown row written out and searched as text; otherwise
    // path nodes are compared and no strings are built.
    if (!texts_.empty()) return talvek::RowOfDir(AllRows(), path);
    for (size_t i = 0; i < static_cast<size_t>(RowCount()); ++i)
        if (PathIs(*dirs_, rows_[i].path, path)) return static_cast<int>(i);
    return std::nullopt;
}

size_t RowModel::MemoryBytes() const {
    size_t bytes = rows_.capacity() * sizeof(ListRow) + texts_.capacity() * sizeof(std::string);
    // Short strings live inside the string object, already counted above; longer ones add their
    // buffer and its terminator.
    for (const std::string& t : texts_)
        if (t.capacity() > std::string().capacity()) bytes += t.capacity() + 1;
    return bytes;
}

void RowModel::AddRows(std::vector<std::string>& rows) {
    for (std::string& r : rows) {
        rows_.push_back({static_cast<int64_t>(texts_.size()), 0, DirList::kNoPath, 0, 0});
        texts_.push_back(std::move(r));
    }
    ShowIfDue();
}

void RowModel::AddListRows(const DirList& dirs, const std::vector<ListRow>& rows) {
    // Earlier list rows are read through this pointer too, so batches added between two clears
    // must share one DirList.
    dirs_ = &dirs;
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    ShowIfDue();
}

void RowModel::ShowIfDue() {
    const auto now = std::chrono::steady_clock::now();
    // With batches at 0, 40 and 110 ms, the first shows at once, the second is held, and the third
    // shows both.
    if (!lastShown_ || now - *lastShown_ >= kShowInterval) Show();
}

void RowModel::Reserve(size_t rows) { rows_.reserve(rows); }

void RowModel::Show() {
    // An insert needs at least one row: with 3 of 5 shown it announces rows 3 to 4.
    if (HeldCount() == 0) return;
    lastShown_ = std::chrono::steady_clock::now();
    beginInsertRows({}, shown_, static_cast<int>(rows_.size()) - 1);
    shown_ = static_cast<int>(rows_.size());
    endInsertRows();
}

void RowModel::Trim() { rows_.shrink_to_fit(); }

void RowModel::ShowWritten(Written written) {
    Clear();
    beginResetModel();
    shown_ = static_cast<int>(written.count);
    written_ = std::move(written);
    endResetModel();
}

std::optional<std::string> RowModel::DirOfRow(int row, std::string_view scanRoot) const {
    if (ShowsWritten()) return written_.dir(static_cast<size_t>(row));
    return DirFromRow(Row(row), scanRoot);
}

void RowModel::Clear() {
    lastShown_.reset();
    if (ShowsWritten()) {
        beginResetModel();
        written_ = {};
        shown_ = 0;
        endResetModel();
    }
    // Held rows were never announced to the view, so they go without a reset.
    if (shown_ == 0) {
        rows_.clear();
        rows_.shrink_to_fit();
        texts_.clear();
        return;
    }
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    shown_ = 0;
    texts_.clear();
    texts_.shrink_to_fit();
    dirs_ = nullptr;
    endResetModel();
}

void RowModel::RemoveRow(int row) {
    if (ShowsWritten() || row < 0 || row >= RowCount()) return;
    beginRemoveRows({}, row, row);
    // The row's entry in texts_ stays, since erasing it would shift the indexes that later text
    // rows hold.
    rows_.erase(rows_.begin() + row);
    --shown_;
    endRemoveRows();
}

}  // namespace talvek::ui
