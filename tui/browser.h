// The terminal browser's state, without a screen: the directory shown (the path of entries from
// the top to it), its children sorted, the selected line and the first line shown. The screen
// layer (screen.h) draws it and feeds it keys; tests drive it directly.
//
// Sorting one directory: the lines keep their listing order and a permutation of 32-bit line
// numbers is sorted on integer keys (the sizes, then the name's first eight bytes big-endian);
// names are compared only where those are equal. Sorting the entries themselves by name on each
// tie took 61 ms for a directory of 100,000 subdirectories (bench/browse_bench).
#pragma once

#include "tui/file_lines.h"
#include "tui/source.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace talvek::tui {

class Browser {
  public:
    // Starts at the source's top, sorted by tree size (by growth when comparing).
    explicit Browser(const Source& source);

    // The directory shown and the levels above it, top first.
    const Entry& Current() const { return path_.back(); }
    std::span<const Entry> Path() const { return path_; }
    // The lines in their sorted order (the listing is kept as it came; the order is a
    // permutation of it, so that a sort moves 4 bytes a line).
    class LineView {
      public:
        explicit LineView(const Browser& b) : b_(b) {}
        size_t size() const { return b_.order_.size(); }
        bool empty() const { return b_.order_.empty(); }
        const Entry& operator[](size_t i) const { return b_.Line(i); }

      private:
        const Browser& b_;
    };
    LineView Lines() const { return LineView(*this); }
    // Line `i` in the sorted order (the order is completed first where it is not yet).
    const Entry& Line(size_t i) const {
        if (i >= sorted_) Complete();
        return lines_[order_[i]];
    }
    // A directory entered is sorted only as far as the screen shows it, so that it is drawn
    // soon; the rest is sorted here, which the screen calls once the frame is out (and any
    // look beyond the sorted part calls itself).
    void Complete() const;
    const Source& Src() const { return *source_; }
    // The selected line, or nullptr in an empty directory.
    const Entry* Selected() const { return order_.empty() ? nullptr : &Line(selected_); }
    size_t SelectedIndex() const { return selected_; }
    // The first line shown, given the number of rows set by SetRows.
    size_t Top() const { return top_; }

    SortKey Key() const { return key_; }
    bool Reversed() const { return reversed_; }

    // Rows the screen has for lines: paging moves by this and the selection stays in view.
    void SetRows(size_t rows);
    void Move(long delta);
    void Home();
    void End();
    void PageUp() { Move(-static_cast<long>(Page())); }
    void PageDown() { Move(static_cast<long>(Page())); }
    // Into the selected directory; false when there is none (or a file is selected).
    bool Enter();
    // To the parent, the directory left selected; false at the top.
    bool Up();
    // By `key`; the key already in force reverses the order instead. The selection stays on its
    // entry.
    void Sort(SortKey key);

    // Where the browser is, by names: taken before the source's list changes (the entries'
    // names point into it), given to Reload once a new source is built on the changed list.
    struct Place {
        std::vector<std::string> names;  // below the top
        std::string selected;
    };
    Place Where() const;
    // The same directory again by its names, or the deepest one left of its path, with the
    // selection on the same name where it is.
    void Reload(const Source& source, const Place& place);

    // The files lying in the directory shown, sorted in among its subdirectories by the key in
    // force, the selection kept on its line (or put on the file a Reload asked for). Files of
    // another directory (one left since they were asked for) are dropped: false.
    bool ShowFiles(FileLines files);
    // Counts the listings made (entering, going up, a reload): the files are asked for each.
    uint64_t Generation() const { return generation_; }
    // Whether files were shown here since the directory was entered.
    bool FilesShown() const { return filesShown_; }
    // A line under the listing about its files (read from the disk, kept in a save, an error).
    const std::string& FilesNote() const { return filesNote_; }
    void SetFilesNote(std::string note) { filesNote_ = std::move(note); }

  private:
    size_t Page() const { return rows_ > 1 ? rows_ - 1 : 1; }
    void Load();
    // Sorts the lines by the key in force; with `shown`, only the first lines a screen shows
    // (the rest by Complete).
    void SortLines(bool shown = false);
    void SelectName(std::string_view name);
    void SelectLine(const Entry& e);
    void KeepInView();

    const Source* source_;
    std::vector<Entry> path_;
    std::vector<Entry> lines_;  // in listing order
    // One line's sort key in integers (browser.cpp).
    struct Order {
        int64_t first, second;
        uint64_t prefix;
        uint32_t line;
    };
    bool Earlier(const Order& a, const Order& b) const;
    Order KeyOf(uint32_t line) const;
    void MergeFrom(size_t from, bool sorted);

    mutable std::vector<uint32_t> order_;  // lines_ sorted, the first `sorted_` of them at least
    mutable std::vector<Order> keys_;      // while the order is not complete: its keys
    mutable size_t sorted_ = 0;
    SortKey key_;
    bool reversed_ = false;
    size_t selected_ = 0;
    size_t top_ = 0;
    size_t rows_ = 1;
    std::shared_ptr<const void> fileNames_;  // keeps the file lines' names
    std::string filesNote_;
    bool filesShown_ = false;
    bool chosen_ = false;  // a line was chosen (moved to, kept) since the listing
    uint64_t generation_ = 0;
    std::string wanted_;  // a name to select once the files are there
};

// The key a comparison starts from, and whether `a` comes before `b` under it.
bool ComesBefore(const Entry& a, const Entry& b, SortKey key, bool reversed);

// Sorts a listing of files by `key` as the browser would (on the thread that read them, so that
// showing them merges only), and says so in it.
void SortFiles(FileLines& files, SortKey key, bool reversed);

}  // namespace talvek::tui
