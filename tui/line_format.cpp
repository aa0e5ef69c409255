/*
 * Composes the rows of the screen from padded columns and gives the name the room that is left.
 * EntryLine and HeadingLine both ask ColumnsFor which columns to show, and must append them in the
 * same order for the titles to stand above their values. Padding and cutting count display
 * columns, while the bar's place is given in bytes for the painter. Names are escaped before they
 * are measured, since an escape is wider than the byte it replaces.
 */
#include "tui/line_format.h"

#include "tui/name_text.h"
#include "tui/size_text.h"

#include <algorithm>
#include <vector>

namespace talvek::tui {

namespace {

constexpr size_t kSize = 8;     // "1.50 KiB", "1023 B"
constexpr size_t kChange = 9;   // "+1.50 KiB"
constexpr size_t kBar = 12;     // "[##########]"
constexpr size_t kPercent = 6;  // "100.0%"
constexpr size_t kItems = 7;    // "999,999" (more shows wider)
constexpr size_t kNameAtLeast = 12;

std::string Right(std::string_view s, size_t width) {
    std::string out;
    // Longer text is not cut: it pushes the rest of the line to the right.
    if (s.size() < width) out.assign(width - s.size(), ' ');
    out += s;
    return out;
}

// The columns every line has before the name, and the optional ones.
size_t FixedWidth(const LineStyle& style) {
    // Each column counts one blank after it: 8+1+9+1 = 19 when comparing, 8+1+6+1 = 16 otherwise.
    return style.comparing ? kSize + 1 + kChange + 1 : kSize + 1 + kPercent + 1;
}

std::string_view MarkText(Mark m) {
    return m == Mark::New ? " (new)" : m == Mark::Gone ? " (gone)" : "";
}

}  // namespace

ColumnSet ColumnsFor(size_t width, const LineStyle& style) {
    ColumnSet c;
    size_t used = FixedWidth(style);
    // Takes a column if it, its blank and 12 columns of name still fit. For one scan at width 80,
    // the used width goes from 16 to 25, 38 and 46, which leaves 34 for the name.
    auto take = [&](bool& column, size_t w) {
        if (used + w + 1 + kNameAtLeast <= width) {
            column = true;
            used += w + 1;
        }
    };
    take(c.root, kSize);
    take(c.bar, kBar);
    take(c.items, kItems);
    return c;
}

std::string Fit(std::string_view text, size_t width) {
    // CutEnd may stop one column short in front of a double-width character; the padding fills
    // that gap too.
    std::string out = CutEnd(text, width);
    const size_t w = DisplayWidth(out);
    if (w < width) out.append(width - w, ' ');
    return out;
}

Line EntryLine(const Entry& e, int64_t parentTree, const LineStyle& style, size_t width) {
    const ColumnSet c = ColumnsFor(width, style);
    Line line;
    std::string& t = line.text;
    if (style.comparing) {
        if (c.root) (t += Right(SizeText(e.oldTree, style.si), kSize)) += ' ';
        (t += Right(SizeText(e.tree, style.si), kSize)) += ' ';
        (t += Right(ChangeText(e.Growth(), style.si), kChange)) += ' ';
        if (c.bar) {
            // Taken before the '[' is appended, so the range covers the 10 cells inside the
            // brackets and not the brackets themselves.
            line.barAt = t.size() + 1;
            line.barLength = kBar - 2;
            ((t += '[') += ShareBar(e.tree, parentTree, kBar - 2)) += "] ";
        }
    } else {
        (t += Right(SizeText(e.tree, style.si), kSize)) += ' ';
        if (c.root) (t += Right(SizeText(e.root, style.si), kSize)) += ' ';
        if (c.bar) {
            line.barAt = t.size() + 1;
            line.barLength = kBar - 2;
            ((t += '[') += ShareBar(e.tree, parentTree, kBar - 2)) += "] ";
        }
        (t += Right(PercentText(e.tree, parentTree), kPercent)) += ' ';
    }
    // A file is marked where a directory's count of directories stands, or by its name.
    if (c.items) (t += Right(e.IsFile() ? std::string("file") : Grouped(e.below), kItems)) += ' ';
    const size_t used = DisplayWidth(t);
    const std::string_view mark = style.utf8 ? "\xE2\x80\xA6" : "~";
    std::string name = EscapeName(e.name, style.utf8);
    // The suffix joins the name before the cut, so it counts towards the width and stands at the
    // end that CutMiddle keeps.
    name += MarkText(e.mark);
    if (e.IsFile() && !c.items) name += " (file)";
    t += width > used ? CutMiddle(name, width - used, mark) : std::string();
    // Pads a short name, and cuts the columns themselves when they alone are wider than the
    // screen.
    t = Fit(t, width);
    // If the cut reached into the bar, no part is marked, as the range would run past the text.
    if (line.barAt + line.barLength > t.size()) line.barLength = 0;
    return line;
}

std::string HeadingLine(const LineStyle& style, size_t width) {
    const ColumnSet c = ColumnsFor(width, style);
    std::string t;
    if (style.comparing) {
        if (c.root) t += Right("Old", kSize) + ' ';
        t += Right("New", kSize) + ' ';
        t += Right("Change", kChange) + ' ';
        if (c.bar) t += std::string("Share") + std::string(kBar - 5, ' ') + ' ';
    } else {
        t += Right("Tree", kSize) + ' ';
        if (c.root) t += Right("Root", kSize) + ' ';
        // The title is padded on its right to the bar's 12 columns, brackets included.
        if (c.bar) t += std::string("Share") + std::string(kBar - 5, ' ') + ' ';
        t += Right("%", kPercent) + ' ';
    }
    if (c.items) t += Right("Dirs", kItems) + ' ';
    t += "Name";
    return Fit(t, width);
}

std::string TopLine(std::string_view path, int64_t total, bool partial, const LineStyle& style,
                    size_t width) {
    std::string right = " Total " + SizeText(total, style.si);
    if (partial) right += " (partial)";
    right += ' ';
    const std::string_view mark = style.utf8 ? "\xE2\x80\xA6" : "~";
    const std::string shown = EscapeName(path, style.utf8);
    // With fewer than 8 columns left beside the total, the path gets the whole row and the total
    // is dropped.
    if (DisplayWidth(right) + 8 > width) return Fit(CutMiddle(shown, width, mark), width);
    // One column goes to the leading blank. At width 40 a total of 16 columns leaves 23 for the
    // path, and the left part is padded to 24 so that the total ends at the right edge.
    const size_t room = width - DisplayWidth(right) - 1;
    std::string left = " " + CutMiddle(shown, room, mark);
    left = Fit(left, width - DisplayWidth(right));
    return left + right;
}

std::string KeyLine(bool actions, bool comparing, size_t width) {
    std::vector<const char*> keys = {
        "q quit", "? help", "Enter open", "h up", comparing ? "s/t/n/g sort" : "s/t/n sort",
        "i info", "f files"};
    if (actions) keys.insert(keys.end(), {"r rescan", "c clear", "d delete", "x trash"});
    std::string t;
    for (const char* key : keys) {
        const std::string next = t.empty() ? " " + std::string(key) : "  " + std::string(key);
        // The key texts are ASCII, so their bytes equal their columns.
        if (DisplayWidth(t) + next.size() <= width) t += next;
    }
    return Fit(t, width);
}

}  // namespace talvek::tui
