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

// Rows held back wait at the end of the one array the shown rows are in: told the count, the
// model never holds more than it, whether the clock shows a batch at once or holds it, and a
// row removed meanwhile leaves the held rows in order behind the shown ones.
TEST(RowModel, HeldRowsTakeNoRoomOfTheirOwn) {
    DirList dirs;
    const DirList::PathId root = dirs.AddPath(DirList::kNoPath, "/r/");
    dirs.PushDir(root, 0, 0);
    ui::RowModel model;
    const size_t n = 5000;
    model.Reserve(n);
    std::vector<ListRow> batch;
    size_t removed = 0;
    for (size_t i = 0; i < n; ++i) {
        batch.push_back({static_cast<int64_t>(i) * 1024, 0, root, 4, 1});
        if (batch.size() == 1000) {
            model.AddListRows(dirs, batch);
            batch.clear();
            EXPECT_EQ(model.MemoryBytes(), n * sizeof(ListRow)) << i;
            EXPECT_EQ(static_cast<size_t>(model.RowCount()) + model.HeldCount(), i + 1 - removed);
            if (i == 2999) {
                ASSERT_GT(model.RowCount(), 0) << "the first rows show at once";
                model.RemoveRow(0);
                removed = 1;
            }
        }
    }
    model.Show();
    model.Trim();
    EXPECT_EQ(model.HeldCount(), 0u);
    const std::vector<std::string> rows = model.AllRows();
    ASSERT_EQ(rows.size(), n - 1);
    EXPECT_EQ(rows.front(), "   1 KB  0 KB /r/");
    EXPECT_EQ(rows.back(), "4999 KB  0 KB /r/");
    EXPECT_EQ(model.MemoryBytes(), (n - 1) * sizeof(ListRow)) << "no spare room";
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
