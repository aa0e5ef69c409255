// The list at scale without timing anything: what a row costs the window, that rows keep the
// text the refresh wrote after the records change, and that the view lays out a long list in
// bounded steps, one per turn of the event loop.

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>

#include <string>
#include <vector>

namespace talvek::test {
namespace {

// A scan of 400 directories whose paths are about 150 bytes long, every row shown: the model
// must hold a row in about the 24 bytes of a ListRow, not its text, and no spare room once the
// refresh is over.
TEST(RowScale, TheWindowKeepsNoTextPerRow) {
    TempTree tree;
    const std::string longName(60, 'n');
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 19; ++j)
            tree.File(longName + std::to_string(i) + "/" + longName + std::to_string(j) + "/f",
                      1000 * (i + 1) + j);
    auto form = ShowWindow();
    form->Controls().cb_show->setChecked(false);
    const std::string typed = tree.root().substr(0, tree.root().size() - 1);
    StartScan(*form, typed);
    ASSERT_EQ(form->Rows().RowCount(), 401);

    const std::vector<std::string> rows = RowsOf(*form);
    EXPECT_EQ(rows, CliRows({"--all"}, typed));
    size_t textBytes = 0;
    for (const std::string& r : rows) textBytes += r.size();
    ASSERT_GT(textBytes / rows.size(), 120u) << "the tree must have long rows to show the cost";
    const size_t perRow = form->Rows().MemoryBytes() / rows.size();
    EXPECT_LE(perRow, 32u) << "bytes a row, spare room included";
}

// Rows are written from the records when asked for, so a change of the records after the
// refresh (a rescan's splice that no refresh followed) must not change them.
TEST(RowScale, RowsKeepTheRefreshsTextWhenTheRecordsChange) {
    DirList dirs;
    const DirList::PathId root = dirs.AddPath(DirList::kNoPath, "/r/");
    const DirList::PathId a = dirs.AddPath(root, "a/");
    dirs.PushDir(a, 2048, 2048);
    dirs.PushDir(root, 1024, 3072);
    ui::RowModel model;
    std::vector<ListRow> batch{{1024, 3072, root, 1, 1}, {2048, 2048, a, 1, 1}};
    model.AddListRows(dirs, batch);
    const std::vector<std::string> before{"1 KB  3 KB /r/", "2 KB  2 KB /r/a/"};
    EXPECT_EQ(model.AllRows(), before);

    dirs.ReplaceSlots({{0, 0, 0, 0, root}});  // a's record gone, the root's sizes changed
    dirs.AddPath(root, "new/");
    EXPECT_EQ(model.AllRows(), before);
    for (const auto& [path, row] :
         std::vector<std::pair<const char*, std::optional<int>>>{{"/r/a/", 1},
                                                                 {"/r/", 0},
                                                                 {"/r/x/", std::nullopt},
                                                                 {"r/a/", std::nullopt},
                                                                 {"/q/r/a/", std::nullopt},
                                                                 {"a/", std::nullopt}})
        EXPECT_EQ(model.RowOfDir(path), row) << path;

    std::vector<std::string> text{" 9 KB  9 KB /r/a/"};
    model.AddRows(text);
    model.Show();
    EXPECT_EQ(model.Row(2), " 9 KB  9 KB /r/a/");
    model.RemoveRow(1);
    EXPECT_EQ(model.RowOfDir("/r/a/"), 1) << "now the text row";
    model.Clear();
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.MemoryBytes(), 0u);
}

// 3.5 batches of rows: the first turn of the event loop after they are shown lays out one batch
// (the first rows have their place, the last not yet), and a few more turns the rest.
TEST(RowScale, ALongListIsLaidOutInBatches) {
    DirList dirs;
    const DirList::PathId root = dirs.AddPath(DirList::kNoPath, "/r/");
    dirs.PushDir(root, 0, 0);
    const int n = ui::RowListView::kLayoutBatch * 7 / 2;
    std::vector<ListRow> batch(static_cast<size_t>(n), ListRow{0, 0, root, 1, 1});
    ui::RowListView view;
    view.resize(400, 300);
    view.show();
    view.Rows().AddListRows(dirs, batch);
    view.Rows().Show();
    ASSERT_EQ(view.Rows().RowCount(), n);
    const QModelIndex first = view.Rows().index(0), last = view.Rows().index(n - 1);

    int turns = 0;
    while (!view.visualRect(last).isValid() && turns < 100) {
        QCoreApplication::processEvents();
        ++turns;
        if (turns == 1) {
            EXPECT_TRUE(view.visualRect(first).isValid());
        }
    }
    EXPECT_GE(turns, 3) << "laid out in one go";
    EXPECT_LT(turns, 100) << "never laid out to the end";
}

}  // namespace
}  // namespace talvek::test
