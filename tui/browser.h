// The terminal browser's state, without a screen: the directory shown (the path of entries from
// the top to it), its children sorted, the selected line and the first line shown. The screen
// layer (screen.h) draws it and feeds it keys; tests drive it directly.
//
// A line is kept as its sort key in integers (the sizes, then the name's first eight bytes
// big-endian), its name's bytes and its handle: 48 bytes, sorted in place. Its entry is made
// when it is looked at (the source describes a directory again; a file's entry is kept with the
// directory's files), so that a directory of 100,000 subdirectories costs 4.8 MB while shown,
// not the 13 MB of entries with a sorted permutation of keys beside them. Names are compared
// only where the integers are equal. Sorting the entries themselves by name on each tie took
// 61 ms for a directory of 100,000 subdirectories (bench/browse_bench).
#pragma once

#include "tui/file_lines.h"
#include "tui/source.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
    // The lines in their sorted order, each entry made when it is looked at.
    class LineView {
      public:
        explicit LineView(const Browser& b) : b_(b) {}
        size_t size() const { return b_.lines_.size(); }
        bool empty() const { return b_.lines_.empty(); }
        Entry operator[](size_t i) const { return b_.Line(i); }

      private:
        const Browser& b_;
    };
    LineView Lines() const { return LineView(*this); }
    // Line `i` in the sorted order (the order is completed first where it is not yet).
    Entry Line(size_t i) const;
    // A directory entered is sorted only as far as the screen shows it, so that it is drawn
    // soon; the rest is sorted here, which the screen calls once the frame is out (and any
    // look beyond the sorted part calls itself).
    void Complete() const;
    const Source& Src() const { return *source_; }
    // The selected line, or none in an empty directory.
    std::optional<Entry> Selected() const {
        return lines_.empty() ? std::nullopt : std::optional<Entry>(Line(selected_));
    }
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
    // Bytes the listing shown holds (its lines and its files' entries, not the names).
    size_t MemoryBytes() const {
        return lines_.capacity() * sizeof(LineKey) + files_.capacity() * sizeof(Entry);
    }

  private:
    size_t Page() const { return rows_ > 1 ? rows_ - 1 : 1; }
    void Load();
    // Sorts the lines by the key in force; with `shown`, only the first lines a screen shows
    // (the rest by Complete).
    void SortLines(bool shown = false);
    void SelectName(std::string_view name);
    void SelectLine(const Entry& e);
    void KeepInView();

    // One line: its sort key, its name and what it is (browser.cpp).
    struct LineKey {
        int64_t first = 0, second = 0;
        uint64_t prefix = 0;
        const char* name = nullptr;
        Handle handle;
        uint32_t nameSize = 0;
        uint32_t file = kNotFile;  // a file: its place in files_
        std::string_view Name() const { return {name, nameSize}; }
        bool Same(const Entry& e) const;
    };
    LineKey KeyOf(const Entry& e, uint32_t file) const;
    bool Earlier(const LineKey& a, const LineKey& b) const;
    // The key of every line again, for the key in force.
    void Rekey();
    void MergeFrom(size_t from, bool sorted);

    const Source* source_;
    std::vector<Entry> path_;
    mutable std::vector<LineKey> lines_;  // sorted, the first `sorted_` of them at least
    std::vector<Entry> files_;            // the files shown, in their listing's order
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
