#include "ui/row_list_view.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace talvek::ui {

namespace {

// Every row RowModel::kRowHeight pixels tall, whatever the font asks for.
class FixedHeightDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowModel::kRowHeight};
    }
};

}  // namespace

RowListView::RowListView(QWidget* parent) : QListView(parent), model_(this) {
    setModel(&model_);
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformItemSizes(true);
    // Even with one row size the view visits every row when it lays out (56 ms for a million
    // rows here): in batches, one per turn of the event loop, it keeps the window served.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    setFont(font);
}

std::optional<int> RowListView::SelectedRow() const {
    const int count = model_.RowCount();
    if (count == 0) return std::nullopt;
    int first = count - 1;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        first = std::min(first, index.row());
    return first;
}

bool RowListView::IsRowSelected(int row) const { return selectionModel()->isRowSelected(row, {}); }

}  // namespace talvek::ui
