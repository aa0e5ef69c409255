// The result list: a fixed-pitch list view over RowModel with one fixed row height, so that a
// view of hundreds of thousands of rows lays out in constant time per batch.
#pragma once

#include "ui/row_model.h"

#include <QListView>

#include <optional>

namespace talvek::ui {

class RowListView final : public QListView {
    Q_OBJECT

  public:
    // Rows the view lays out in one turn of the event loop.
    static constexpr int kLayoutBatch = 65536;

    explicit RowListView(QWidget* parent = nullptr);

    RowModel& Rows() { return model_; }
    const RowModel& Rows() const { return model_; }

    // The first selected row, or the last row when none is selected; none for an empty list.
    std::optional<int> SelectedRow() const;
    bool IsRowSelected(int row) const;

  private:
    RowModel model_;
};

}  // namespace talvek::ui
