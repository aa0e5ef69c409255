/*
 * Turns a file tally and the scan's protocol lines into rows for display. Kind and age rows go
 * through one builder, which keeps the raw numbers beside their text and measures each share
 * against the tally's total bytes. Rows of the largest files come from the tally's sorted list,
 * while error rows are parsed back out of the protocol's text. The remaining functions word the
 * notes that say how far the figures can be relied on.
 */
#include "results/tally_rows.h"

#include "results/file_lists.h"
#include "results/trash_text.h"
#include "results/treemap_text.h"
#include "scan/walk.h"

#include <charconv>
#include <limits>

namespace talvek {

namespace {

ShareRow MakeShareRow(std::string_view label, const FileCount& c, int64_t total) {
    ShareRow r;
    r.label = label;
    r.files = std::to_string(c.files);
    r.size = HumanSize(c.bytes);
    r.share = ShareText(c.bytes, total);
    r.fileCount = c.files;
    r.bytes = c.bytes;
    r.tenths = ShareTenths(c.bytes, total);
    return r;
}

}  // namespace

std::vector<ShareRow> KindRows(const FileTally& tally) {
    const int64_t total = tally.Total().bytes;
    std::vector<ShareRow> rows;
    for (const KindCount& k : tally.Kinds()) rows.push_back(MakeShareRow(k.kind, k.count, total));
    return rows;
}

std::vector<ShareRow> AgeRows(const FileTally& tally) {
    const int64_t total = tally.Total().bytes;
    std::vector<ShareRow> rows;
    rows.reserve(kAgeClasses);
    // Each age class gets a row, even one without files, so a row's index equals its AgeClass
    // value.
    for (size_t i = 0; i < kAgeClasses; ++i)
        rows.push_back(MakeShareRow(AgeLabel(static_cast<AgeClass>(i)), tally.ages()[i], total));
    return rows;
}

std::string SubtreeWalkingNote(std::string_view dir, uint64_t dirs, uint64_t files, int64_t bytes) {
    return "Walking " + std::string(dir) + " again: " + GroupedDigits(static_cast<int64_t>(dirs)) +
           (dirs == 1 ? " directory, " : " directories, ") +
           GroupedDigits(static_cast<int64_t>(files)) + (files == 1 ? " file, " : " files, ") +
           HumanSize(bytes) + " so far\u2026";
}

std::string SubtreeNote(std::string_view dir, size_t unread) {
    if (unread == 0) return {};
    return std::to_string(unread) + (unread == 1 ? " directory" : " directories") + " in " +
           std::string(dir) + " could not be read: these figures are lower bounds.";
}

std::string SavedSubtreeNote() {
    return "A save holds the kinds and ages of its whole scan only: these are the whole scan's.";
}

std::string RescannedSaveNote() {
    return "These kinds and ages are the saved scan's: parts of it were rescanned since.";
}

std::vector<FileRow> FileRows(const FileTally& tally,
                              const std::function<std::string(int64_t)>& date, char separator) {
    std::vector<FileRow> rows;
    for (KeptFile& f : tally.largest().Sorted()) {
        FileRow& r = rows.emplace_back();
        r.size = HumanSize(f.size);
        r.modified = date(f.mtime);
        // Must come before the move below, which leaves `f.path` without a dependable value.
        r.dir = DirOfFile(f.path, separator);
        r.path = std::move(f.path);
        r.bytes = f.size;
        r.mtime = f.mtime;
    }
    return rows;
}

std::string DirOfFile(std::string_view path, char separator) {
    // The separator stays on the directory: with '/', "/a/b.txt" gives "/a/", and a bare "b.txt"
    // gives an empty string.
    const size_t at = path.rfind(separator);
    if (at == std::string_view::npos) return {};
    return std::string(path.substr(0, at + 1));
}

// "Error: CODE (TEXT) PATH": the text may hold parentheses of its own, the path anything, so
// the text ends at the first ") " after the opening one (error texts hold no ") ").
std::vector<ErrorRow> ErrorRows(const std::vector<std::string>& protocol) {
    std::vector<ErrorRow> rows;
    for (const std::string& line : protocol) {
        if (!line.starts_with(kErrorLinePrefix)) continue;
        std::string_view rest = std::string_view(line).substr(kErrorLinePrefix.size());
        ErrorRow r;
        r.line = line;
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        r.code = rest.substr(0, digits);
        // A code too long for the number still keeps all its digits in `code`, while `number`
        // becomes the largest value. With no digits, `code` is empty and `number` keeps its
        // initial value.
        if (digits > 0 &&
            std::from_chars(r.code.data(), r.code.data() + digits, r.number).ec != std::errc())
            r.number = std::numeric_limits<int64_t>::max();
        rest.remove_prefix(digits);
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        // For "5 (Denied (x)) /a" the rest is now "(Denied (x)) /a": the first ") " is the outer
        // one, giving the text "Denied (x)" and the path "/a".
        const size_t close = rest.starts_with('(') ? rest.find(") ") : std::string_view::npos;
        if (close != std::string_view::npos) {
            r.text = rest.substr(1, close - 1);
            r.path = rest.substr(close + 2);
        } else {
            // Without a complete "(TEXT) " part, what follows the code is taken whole as the path
            // and the text stays unset, so the line still yields a row.
            r.path = rest;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace talvek
