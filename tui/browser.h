// The terminal browser's state, without a screen: the directory shown (the path of entries from
// the top to it), its children sorted, the selected line and the first line shown. The screen
// layer (screen.h) draws it and feeds it keys; tests drive it directly.
//
// Sorting one directory: the lines keep their listing order and a permutation of 32-bit line
// numbers is sorted on integer keys (the sizes, then the name's first eight bytes big-endian);
// names are compared only where those are equal. Sorting the entries themselves by name on each
// tie took 61 ms for a directory of 100,000 subdirectories (bench/browse_bench).
#pragma once

#include "tui/source.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace talvek::tui {

enum class SortKey { Tree, Root, Name, Growth };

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
        LineView(const std::vector<Entry>& lines, const std::vector<uint32_t>& order)
            : lines_(lines), order_(order) {}
        size_t size() const { return order_.size(); }
        bool empty() const { return order_.empty(); }
        const Entry& operator[](size_t i) const { return lines_[order_[i]]; }

      private:
        const std::vector<Entry>& lines_;
        const std::vector<uint32_t>& order_;
    };
    LineView Lines() const { return {lines_, order_}; }
    const Source& Src() const { return *source_; }
    // The selected line, or nullptr in a directory without subdirectories.
    const Entry* Selected() const { return order_.empty() ? nullptr : &lines_[order_[selected_]]; }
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
    // Into the selected directory; false when there is none.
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

  private:
    size_t Page() const { return rows_ > 1 ? rows_ - 1 : 1; }
    void Load();
    void SortLines();
    void SelectName(std::string_view name);
    void KeepInView();

    const Source* source_;
    std::vector<Entry> path_;
    std::vector<Entry> lines_;     // in listing order
    std::vector<uint32_t> order_;  // lines_ sorted
    SortKey key_;
    bool reversed_ = false;
    size_t selected_ = 0;
    size_t top_ = 0;
    size_t rows_ = 1;
};

// The key a comparison starts from, and whether `a` comes before `b` under it.
bool ComesBefore(const Entry& a, const Entry& b, SortKey key, bool reversed);

}  // namespace talvek::tui
