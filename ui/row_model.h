// The rows of the result list, as the bytes the refresh wrote.
//
// A row keeps its exact bytes (a path need not be valid UTF-8); the view gets them decoded for
// display only, with replacement characters where a name is not UTF-8.
//
// The refresh hands the window its rows unwritten (ListRow: two sizes, the column widths and
// a path node of DirList, 24 bytes), and a row's text is written when it is asked for: a
// million rows of 140-byte paths would otherwise hold some 170 MB of strings, more than the
// records themselves. The sizes are the ones the refresh saw, and path nodes never change
// while the list has records, so the text is the same whenever it is written. Rows added as
// text (AddRows) are kept as text.
//
// Every insert makes the view lay out all its rows again, so rows that arrive in many small
// batches are held back and shown together at most every kShowInterval (and by Show() at the
// end of a refresh): 500,000 rows then cost a handful of layouts, not thousands. Until shown,
// rows are not part of the model (RowCount, Row and AllRows give what the view shows). Held
// rows already sit at the end of the one row array, so that showing them moves nothing: a
// show of 850,000 rows once copied 20 MB into fresh pages in one turn of the event loop,
// which took up to 300 ms where the kernel had to reclaim memory for them. Reserve, given
// the number of rows to come, spares the array's growth as well.
#pragma once

#include "results/rows.h"
#include "scan/dirlist.h"

#include <QAbstractListModel>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
    // The same for rows of `dirs`, which must outlive them (until Clear).
    void AddListRows(const DirList& dirs, const std::vector<ListRow>& rows);
    // Room for `rows` rows in all (a hint; rows beyond it still fit).
    void Reserve(size_t rows);
    // Shows every row held back.
    void Show();
    // Gives back the room the batches' growth left (the end of a refresh calls this).
    void Trim();
    void Clear();
    void RemoveRow(int row);
    // Rows another list writes (a comparison's), shown in place of every row until Clear.
    struct Written {
        size_t count = 0;
        std::function<void(size_t row, std::string& out)> write;  // appends the row's text
        // The row of a directory by its full path, and the directory of a row (none for one
        // that is not on the disk).
        std::function<std::optional<int>(std::string_view path)> find;
        std::function<std::optional<std::string>(size_t row)> dir;
    };
    void ShowWritten(Written written);
    bool ShowsWritten() const { return static_cast<bool>(written_.write); }
    // The directory a row names (row_path.h), below `scanRoot`.
    std::optional<std::string> DirOfRow(int row, std::string_view scanRoot) const;

    int RowCount() const { return shown_; }
    std::string Row(int row) const;
    // Appends the text of `row` to `out`.
    void AppendRow(int row, std::string& out) const;
    std::vector<std::string> AllRows() const;
    // The first row whose text is the two sizes and `path`, if any.
    std::optional<int> RowOfDir(std::string_view path) const;

    // Bytes this model holds for its rows, shown or held back, allocated room included.
    size_t MemoryBytes() const;
    // Rows given and not shown yet.
    size_t HeldCount() const {
        return ShowsWritten() ? 0 : rows_.size() - static_cast<size_t>(shown_);
    }

  private:
    // A row given as text: its path is kNoPath and its rootsize the index in texts_.
    static bool IsText(const ListRow& r) { return r.path == DirList::kNoPath; }

    void ShowIfDue();

    std::vector<ListRow> rows_;  // the shown rows, then the held ones
    int shown_ = 0;
    std::vector<std::string> texts_;
    const DirList* dirs_ = nullptr;
    Written written_;
    std::optional<std::chrono::steady_clock::time_point> lastShown_;
};

}  // namespace talvek::ui
