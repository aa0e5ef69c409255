// The rows of the result list, as the bytes the refresh wrote.
//
// A row keeps its exact bytes (a path need not be valid UTF-8); the view gets them decoded for
// display only, with replacement characters where a name is not UTF-8.
//
// Every insert makes the view lay out all its rows again, so rows that arrive in many small
// batches are held back and shown together at most every kShowInterval (and by Show() at the
// end of a refresh): 500,000 rows then cost a handful of layouts, not thousands. Until shown,
// rows are not part of the model (RowCount, Row and AllRows give what the view shows).
#pragma once

#include <QAbstractListModel>

#include <chrono>
#include <optional>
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

    static constexpr std::chrono::milliseconds kShowInterval{100};

    // Appends `rows` in order; the strings are moved out. They show at once when the last rows
    // were shown kShowInterval ago or more, else with a later AddRows or Show.
    void AddRows(std::vector<std::string>& rows);
    // Shows every row held back.
    void Show();
    void Clear();
    void RemoveRow(int row);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const std::string& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    const std::vector<std::string>& AllRows() const { return rows_; }

  private:
    std::vector<std::string> rows_;
    std::vector<std::string> held_;
    std::optional<std::chrono::steady_clock::time_point> lastShown_;
};

}  // namespace talvek::ui
