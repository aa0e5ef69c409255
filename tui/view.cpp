/*
 * Turns the browser's state into a Frame of text rows with looks, and into the lines of the boxes
 * laid over it. BrowseFrame writes the title, heading, visible lines, note and key line, then has
 * PlaceBox write BrowseLook::box over them, so a box builder's result shows only once it is in
 * there. PlaceBox takes the lines as they come: the builders have to pass names, paths and other
 * outside text through EscapeName themselves.
 */
#include "tui/view.h"

#include "platform/platform.h"
#include "tui/name_text.h"
#include "tui/size_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace talvek::tui {

namespace {

std::string_view CutMark(const LineStyle& s) { return s.utf8 ? "\xE2\x80\xA6" : "~"; }

Frame Blank(size_t rows, size_t cols) {
    Frame f;
    f.rows.assign(rows, Row{std::string(cols, ' ')});
    return f;
}

// Puts `box` in the middle of the frame, each line framed by blanks.
void PlaceBox(Frame& f, const std::vector<std::string>& box, const LineStyle& style, size_t cols) {
    // An empty box means no box. Below four columns `cols - 2` or `inner - 2` further down could
    // wrap below zero.
    if (box.empty() || f.rows.empty() || cols < 4) return;
    size_t inner = 0;
    for (const std::string& line : box) inner = std::max(inner, DisplayWidth(line));
    // The 2 is one blank on each side of the text. On 24 rows of 80 columns, four lines of at most
    // 20 columns give inner 22, height 6, top 9 and a pad of 29.
    inner = std::min(inner + 2, cols - 2);
    // The 2 is a blank line above and below. On a screen too low for the box its last lines are
    // dropped, as the last row drawn stays blank.
    const size_t height = std::min(box.size() + 2, f.rows.size());
    const size_t top = (f.rows.size() - height) / 2;
    const std::string pad((cols - inner) / 2, ' ');
    for (size_t i = 0; i < height; ++i) {
        const bool edge = i == 0 || i + 1 == height;
        // Wraps to the largest size_t for i = 0; `edge` is tested first, so box[at] is not read
        // then.
        const size_t at = i - 1;
        std::string line = edge || at >= box.size()
                               ? std::string()
                               : " " + CutMiddle(box[at], inner - 2, CutMark(style));
        Row& r = f.rows[top + i];
        // The whole row is replaced, so a list line behind the box disappears on both sides of it
        // too; without the reset of the look a selected line would stay highlighted there.
        r.text = Fit(pad + Fit(line, inner), cols);
        r.look = Look::Plain;
        r.at = pad.size();
        // In bytes, not columns, which differ for text beyond ASCII. The pad is all blanks, so its
        // size is both.
        r.length = Fit(line, inner).size();
        r.partLook = Look::Box;
    }
}

// Pads on the left, counting bytes: "12" at width 4 gets two blanks. A longer text comes back
// whole and pushes its line out.
std::string Right(std::string text, size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// DetailsBox hands over its size formatter and the names of the two measures, so files and
// directories are worded alike. `counted` names the measure of e.tree, `other` that of
// e.treeOther.
template <class Size>
std::vector<std::string> FileDetails(const Browser& b, const Entry& e, const BrowseLook& look,
                                     const Size& size, const char* counted, const char* other) {
    const LineStyle& s = look.style;
    std::array<char, kMostKindBytes> buffer;
    // The name is joined straight onto the directory's path, which relies on PathText ending with
    // the separator.
    return {
        "Name:   " + EscapeName(e.name, s.utf8),
        "Path:   " + EscapeName(b.Src().PathText(b.Current().handle) + std::string(e.name), s.utf8),
        "A file, kind " + EscapeName(KindOf(e.name, buffer), s.utf8) + ", modified " +
            platform::IsoDateText(e.mtime),
        "",
        std::string("Size (") + counted + "): " + size(e.tree),
        std::string("Size (") + other + "): " + size(e.treeOther),
        "Share of its directory: " + PercentText(e.tree, b.Current().tree) +
            "   of the scan: " + PercentText(e.tree, look.total),
    };
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

}  // namespace

// Gives 0 instead of wrapping when the fixed rows take the whole screen. 24 rows with a note leave
// 20; 4 rows leave 1 with or without a note. BrowseFrame tests the same limit before it writes the
// note, and the two must agree or the note would overwrite a line.
size_t LineRows(size_t rows, bool note) {
    const size_t others = note && rows > 4 ? 4 : 3;
    return rows > others ? rows - others : 0;
}

Frame ProgressFrame(const ProgressFigures& p, const LineStyle& style, size_t rows, size_t cols) {
    Frame f = Blank(rows, cols);
    if (rows == 0) return f;
    const std::string_view mark = CutMark(style);
    std::vector<std::string> lines = {
        "Walking " + EscapeName(p.root, style.utf8),
        "",
        "Directories: " + Grouped(p.dirs),
        "Files:       " + Grouped(p.files),
        "Size:        " + SizeText(p.bytes, style.si),
        "Elapsed:     " + Seconds(p.seconds),
        "",
        "Reading " + EscapeName(p.reading, style.utf8),
        "",
        p.stopping ? "Stopping..." : "q or Ctrl-C: stop and browse what was found",
    };
    // On a short screen the blank lines go first.
    if (lines.size() + 1 > rows)
        lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    f.rows[0].text = Fit(" TALVEK", cols);
    f.rows[0].look = Look::Title;
    // Title and ten lines need 11 rows. Without the three blanks seven lines are left, which fit
    // from 8 rows up; on fewer rows the loop drops lines from the end, the stop hint first.
    for (size_t i = 0; i < lines.size() && i + 1 < rows; ++i)
        f.rows[i + 1].text = Fit(" " + CutMiddle(lines[i], cols > 1 ? cols - 1 : 0, mark), cols);
    return f;
}

std::vector<std::string> TallyProgressBox(std::string_view name, const ProgressFigures& p,
                                          const LineStyle& style) {
    return {
        "Counting the kinds and ages of " + EscapeName(name, style.utf8) + " ...",
        "",
        "Directories: " + Grouped(p.dirs),
        "Files:       " + Grouped(p.files),
        "Size:        " + SizeText(p.bytes, style.si),
        "",
        "q or Esc: stop",
    };
}

Frame BrowseFrame(const Browser& b, const BrowseLook& look, size_t rows, size_t cols) {
    Frame f = Blank(rows, cols);
    if (rows == 0 || cols == 0) return f;
    const LineStyle& style = look.style;
    const Entry& dir = b.Current();
    f.rows[0].text = TopLine(b.Src().PathText(dir.handle), look.total, look.partial, style, cols);
    f.rows[0].look = Look::Title;
    if (rows > 1) f.rows[1].text = HeadingLine(style, cols);
    const bool note = !b.FilesNote().empty() && rows > 4;
    const size_t shown = LineRows(rows, note);
    const auto lines = b.Lines();
    // `shown` is at most rows - 3, or rows - 4 with a note, so row 2 + i stays above the note and
    // the key line. The lines are a window that starts at b.Top(), so the selection is compared by
    // index in the whole list, not by row.
    for (size_t i = 0; i < shown && b.Top() + i < lines.size(); ++i) {
        const size_t index = b.Top() + i;
        const Line line = EntryLine(lines[index], dir.tree, style, cols);
        Row& r = f.rows[2 + i];
        r.text = line.text;
        r.look = index == b.SelectedIndex() ? Look::Selected : Look::Plain;
        r.at = line.barAt;
        r.length = line.barLength;
        r.partLook = Look::Bar;
    }
    // With four rows or more, row 2 is neither the key line nor the note's row.
    if (lines.empty() && rows > 3)
        f.rows[2].text = Fit(
            b.FilesShown() ? "   (no subdirectories, no files)" : "   (no subdirectories)", cols);
    if (note) f.rows[rows - 2].text = Fit("   " + EscapeName(b.FilesNote(), style.utf8), cols);
    if (rows > 2) {
        Row& last = f.rows[rows - 1];
        if (look.message.empty()) {
            last.text = KeyLine(look.actions, style.comparing, cols);
        } else {
            last.text = Fit(" " + EscapeName(look.message, style.utf8), cols);
            last.look = Look::Warning;
        }
        if (last.look != Look::Warning) last.look = Look::Title;
    }
    PlaceBox(f, look.box, style, cols);
    return f;
}

// BrowseFrame gives KeyLine the same two flags, so a key whose offer depends on them has to follow
// the same flag in both places.
std::vector<std::string> HelpBox(bool actions, bool comparing) {
    std::vector<std::string> box = {
        "Keys",
        "",
        "Up/Down, j/k     move",
        "PgUp/PgDn        a page",
        "Home/End         first, last",
        "Enter, Right, l  open the directory",
        "Left, Backspace, h  up",
        "t                sort by tree size (again: reverse)",
        "s                sort by root size (again: reverse)",
        "n                sort by name (again: reverse)",
    };
    if (comparing) box.push_back("g                sort by growth (again: reverse)");
    box.push_back("i                details of the selected line; a directory's kinds, ages");
    box.push_back("f                the scan's largest files, kinds and ages");
    if (actions) {
        box.push_back("r                rescan the selected directory (a file: its directory)");
        box.push_back("c                Clear: delete the files directly in the directory");
        box.push_back("d                Delete the directory (only when empty)");
        box.push_back("x                Move the directory or file to the trash; u puts it back");
    }
    box.push_back("?                this help");
    box.push_back("q, Ctrl-C        quit");
    box.push_back("");
    box.push_back("Any key closes this box.");
    return box;
}

// `onDisk` changes no figure, only the words: it says which measure the entry's main sizes are in,
// and the second pair gets the opposite name. A file returns early through FileDetails, so `tally`
// and `tallyNote` are used for directories alone.
std::vector<std::string> DetailsBox(const Browser& b, const BrowseLook& look, bool onDisk,
                                    const FileTally* tally, std::string_view tallyNote) {
    const std::optional<Entry> e = b.Selected();
    // Nothing selected gives an empty box, for which PlaceBox draws nothing.
    if (!e) return {};
    const LineStyle& s = look.style;
    const auto size = [&](int64_t v) { return SizeText(v, s.si) + "  (" + ExactBytes(v) + ")"; };
    const char* counted = onDisk ? "on disk" : "apparent";
    const char* other = onDisk ? "apparent" : "on disk";
    if (e->IsFile()) return FileDetails(b, *e, look, size, counted, other);
    std::vector<std::string> box = {
        "Name:   " + EscapeName(e->name, s.utf8),
        "Path:   " + EscapeName(b.Src().PathText(e->handle), s.utf8),
        "",
    };
    // When two scans are compared, old and new sizes take the place of the second measure, which
    // is then not shown.
    if (s.comparing) {
        box.push_back(std::string("Tree, old: ") + size(e->oldTree));
        box.push_back(std::string("Tree, new: ") + size(e->tree));
        box.push_back("Change:    " + ChangeText(e->Growth(), s.si) + "  (" +
                      ExactBytes(e->Growth()) + ")");
        box.push_back("Root, old: " + size(e->oldRoot));
        box.push_back("Root, new: " + size(e->root));
        if (e->mark != Mark::None)
            box.push_back(e->mark == Mark::New ? "Only in the new scan" : "Only in the old scan");
    } else {
        box.push_back(std::string("Tree size (") + counted + "): " + size(e->tree));
        box.push_back(std::string("Root size (") + counted + "): " + size(e->root));
        box.push_back(std::string("Tree size (") + other + "): " + size(e->treeOther));
        box.push_back(std::string("Root size (") + other + "): " + size(e->rootOther));
    }
    box.push_back("Directories below: " + Grouped(e->below));
    // The selected line lies in the browsed directory, so b.Current() is its parent.
    box.push_back("Share of its parent: " + PercentText(e->tree, b.Current().tree) +
                  "   of the scan: " + PercentText(e->tree, look.total));
    if (tally) {
        box.emplace_back();
        AppendKindsAndAges(box, *tally, s, 6);
    }
    if (!tallyNote.empty()) {
        box.emplace_back();
        box.push_back(EscapeName(tallyNote, s.utf8));
    }
    return box;
}

std::vector<std::string> FilesBox(const FileTally* tally, const LineStyle& s, size_t files,
                                  size_t kinds) {
    if (!tally) return {"This scan kept no list of files, kinds or ages."};
    const bool current = tally->KindsAndAgesCurrent();
    std::vector<std::string> box = {current ? "Largest files of the scan (as the walk found them)"
                                            : "Largest files of the scan (rescans followed)"};
    const std::vector<KeptFile> kept = tally->largest().Sorted();
    for (size_t i = 0; i < kept.size() && i < files; ++i)
        box.push_back(Right(SizeText(kept[i].size, s.si), 8) + "  " +
                      EscapeName(kept[i].path, s.utf8));
    box.push_back("");
    if (!current) {
        // A rescan cannot take the old subtree's part out of the kinds and ages.
        const std::vector<std::string>& dirs = tally->RescannedDirs();
        // front() relies on at least one directory being listed whenever KindsAndAgesCurrent() is
        // false. With three listed, the text names the first and adds "and 2 more".
        std::string since =
            "Kinds and ages as of the walk; rescanned since: " + EscapeName(dirs.front(), s.utf8);
        if (dirs.size() > 1) since += " and " + Grouped(dirs.size() - 1) + " more";
        box.push_back(since);
        box.push_back("(i on a directory counts its kinds and ages anew)");
        box.push_back("");
    }
    AppendKindsAndAges(box, *tally, s, kinds);
    return box;
}

// Both tables use the same columns: 10 for the label, 10 for the files, a blank, 10 for the bytes.
// The headings are typed out to match these 31 columns and have to change with them.
void AppendKindsAndAges(std::vector<std::string>& box, const FileTally& tally, const LineStyle& s,
                        size_t kinds) {
    box.push_back("Kinds          files      bytes");
    const std::vector<KindCount> all = tally.Kinds();
    // Kinds past the limit are left out without a line to say so. The padding goes by the kind's
    // length in bytes: 3 bytes get 7 blanks, while 10 or more get one blank, which shifts the
    // figures right.
    for (size_t i = 0; i < all.size() && i < kinds; ++i)
        box.push_back(EscapeName(all[i].kind, s.utf8) +
                      std::string(all[i].kind.size() < 10 ? 10 - all[i].kind.size() : 1, ' ') +
                      Right(Grouped(static_cast<uint64_t>(all[i].count.files)), 10) + " " +
                      Right(SizeText(all[i].count.bytes, s.si), 10));
    if (all.empty()) {
        box.push_back("(no files)");
        return;
    }
    if (tally.TimesKnown()) {
        box.push_back("");
        box.push_back("Ages           files      bytes");
        for (size_t a = 0; a < kAgeClasses; ++a) {
            const FileCount& c = tally.ages()[a];
            if (c.files == 0) continue;
            const std::string label(AgeLabel(static_cast<AgeClass>(a)));
            box.push_back(label + std::string(label.size() < 10 ? 10 - label.size() : 1, ' ') +
                          Right(Grouped(static_cast<uint64_t>(c.files)), 10) + " " +
                          Right(SizeText(c.bytes, s.si), 10));
        }
    }
}

// The keys are only text here; acting on the answer is up to the caller.
std::vector<std::string> QuestionBox(const std::string& question, bool utf8) {
    return {EscapeName(question, utf8), "", "y: yes    any other key: no"};
}

}  // namespace talvek::tui
