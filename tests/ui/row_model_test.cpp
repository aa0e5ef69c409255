// The list's rows: exact bytes, batches, removal and the selected row.

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>

namespace talvek::test {
namespace {

TEST(RowModel, KeepsTheBytesAndShowsThemDecoded) {
    ui::RowModel model;
    std::vector<std::string> batch{"  1 KB  2 KB /a/caf\xe9/", "  3 KB  4 KB /a/b/"};
    model.AddRows(batch);
    EXPECT_EQ(model.RowCount(), 2) << "the first rows after a clear show at once";
    std::vector<std::string> more{"  5 KB  6 KB /a/"};
    model.AddRows(more);
    model.Show();
    ASSERT_EQ(model.RowCount(), 3);
    EXPECT_EQ(model.Row(0), "  1 KB  2 KB /a/caf\xe9/");
    EXPECT_EQ(model.Row(2), "  5 KB  6 KB /a/");
    const QString shown = model.data(model.index(0), Qt::DisplayRole).toString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/a/caf\uFFFD/")));
    model.RemoveRow(1);
    EXPECT_EQ(model.AllRows(),
              (std::vector<std::string>{"  1 KB  2 KB /a/caf\xe9/", "  5 KB  6 KB /a/"}));
    model.Clear();
    EXPECT_EQ(model.RowCount(), 0);
}

TEST(RowModel, ClearDropsRowsNotShownYet) {
    ui::RowModel model;
    std::vector<std::string> first{"a"}, second{"b"};
    model.AddRows(first);
    model.AddRows(second);  // shown or held, depending on the clock
    model.Clear();
    model.Show();
    EXPECT_EQ(model.RowCount(), 0);
    std::vector<std::string> third{"c"};
    model.AddRows(third);
    EXPECT_EQ(model.AllRows(), std::vector<std::string>{"c"});
}

TEST(RowList, SelectedRowIsTheFirstSelectedOrTheLast) {
    ui::RowListView view;
    EXPECT_EQ(view.SelectedRow(), std::nullopt);
    std::vector<std::string> rows{"a", "b", "c"};
    view.Rows().AddRows(rows);
    EXPECT_EQ(view.SelectedRow(), 2) << "nothing selected";
    EXPECT_FALSE(view.IsRowSelected(2));
    view.selectionModel()->select(view.Rows().index(1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view.SelectedRow(), 1);
    EXPECT_TRUE(view.IsRowSelected(1));
    EXPECT_EQ(view.sizeHintForRow(0), ui::RowModel::kRowHeight);
    EXPECT_TRUE(QFontInfo(view.font()).fixedPitch());
}

}  // namespace
}  // namespace talvek::test
