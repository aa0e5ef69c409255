#include "ui/row_model.h"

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

void RowModel::AddRows(std::vector<std::string>& rows) {
    for (std::string& r : rows) held_.push_back(std::move(r));
    const auto now = std::chrono::steady_clock::now();
    if (!lastShown_ || now - *lastShown_ >= kShowInterval) Show();
}

void RowModel::Show() {
    if (held_.empty()) return;
    lastShown_ = std::chrono::steady_clock::now();
    const int first = RowCount();
    beginInsertRows({}, first, first + static_cast<int>(held_.size()) - 1);
    if (rows_.empty()) {
        rows_.swap(held_);
    } else {
        for (std::string& r : held_) rows_.push_back(std::move(r));
        held_.clear();
    }
    endInsertRows();
}

void RowModel::Clear() {
    held_.clear();
    lastShown_.reset();
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    endResetModel();
}

void RowModel::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

}  // namespace talvek::ui
