#include "ui/row_model.h"

namespace talvek::ui {

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    switch (role) {
        case Qt::DisplayRole: {
            const std::string& row = Row(index.row());
            return QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()));
        }
        default:
            return {};
    }
}

void RowModel::AddRows(std::vector<std::string>& rows) {
    if (rows.empty()) return;
    const int first = RowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (std::string& r : rows) rows_.push_back(std::move(r));
    endInsertRows();
}

void RowModel::Clear() {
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
