// The rows of the result list, as the bytes the refresh wrote.
//
// A row keeps its exact bytes (a path need not be valid UTF-8); the view gets them decoded for
// display only, with replacement characters where a name is not UTF-8. Rows arrive in large
// batches so that a list of hundreds of thousands fills in one insert per batch.
#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace talvek::ui {

class RowModel final : public QAbstractListModel {
    Q_OBJECT

  public:
    // Every row is this many pixels tall (the list's fixed row height).
    static constexpr int kRowHeight = 14;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Appends `rows` in order; the strings are moved out.
    void AddRows(std::vector<std::string>& rows);
    void Clear();
    void RemoveRow(int row);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const std::string& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    const std::vector<std::string>& AllRows() const { return rows_; }

  private:
    std::vector<std::string> rows_;
};

}  // namespace talvek::ui
