// The text of the browser's screen, line by line, for a given width: the top line (path and
// total), the column heading, one line per entry, and the key line. Plain text only; the screen
// layer adds attributes at the places given. Every name passes EscapeName.
//
// Columns, in the order they are dropped as the terminal narrows: the item count, the bar, the
// root size (the old size when comparing); the tree size (or new size and change), the share
// and the name always stay, the name cut in its middle.
#pragma once

#include "tui/source.h"

#include <cstddef>
#include <string>

namespace talvek::tui {

struct LineStyle {
    bool si = false;         // sizes in powers of 1,000
    bool utf8 = true;        // the terminal shows UTF-8: names as they are, "…" as the mark
    bool comparing = false;  // lines of two scans: old, new, change
};

// Which optional columns fit in `width`.
struct ColumnSet {
    bool root = false;  // comparing: the old size
    bool bar = false;
    bool items = false;
};
ColumnSet ColumnsFor(size_t width, const LineStyle& style);

// One entry's line, exactly `width` columns. `parentTree` is the tree size its share is of.
// The bar, when shown, is the bytes [barAt, barAt + barLength) of the text.
struct Line {
    std::string text;
    size_t barAt = 0, barLength = 0;
};
Line EntryLine(const Entry& e, int64_t parentTree, const LineStyle& style, size_t width);

// The column titles above the lines, exactly `width` columns.
std::string HeadingLine(const LineStyle& style, size_t width);

// The path shown and the scan's total, with "(partial)" for a walk that was stopped.
std::string TopLine(std::string_view path, int64_t total, bool partial, const LineStyle& style,
                    size_t width);

// The keys, as many as fit: with `actions` rescan, Clear and Delete; with `comparing` growth.
std::string KeyLine(bool actions, bool comparing, size_t width);

// `text` (escaped already) cut or padded with blanks to exactly `width` columns.
std::string Fit(std::string_view text, size_t width);

}  // namespace talvek::tui
