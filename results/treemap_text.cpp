/*
 * Turns the map's figures into text: byte counts and shares become short strings, and the hover
 * texts are put together from those two. It also works the other way for list rows, finding a
 * directory's row by taking the two sizes off its front. For a scan with gaps it words a short
 * title and a full sentence. The functions share no state, so they can be called in any order.
 */
#include "results/treemap_text.h"

#include <cstdio>

namespace talvek {

std::string HumanSize(int64_t bytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    // Negative counts end here too and are printed as plain bytes.
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double v = static_cast<double>(bytes);
    size_t unit = 0;
    while (v >= 1024 && unit + 1 < std::size(kUnits)) {
        v /= 1024;
        ++unit;
    }
    // Three significant digits; a value that rounds up to 1024 moves to the next unit.
    char buf[32];
    // The limits sit where rounding would add a digit: 9.996 with two decimals would print as
    // 10.00, so it takes one decimal and gives 10.0.
    const char* format = v < 9.995 ? "%.2f %s" : v < 99.95 ? "%.1f %s" : "%.0f %s";
    // 1,048,575 bytes leave the loop as 1023.999 KB, which would print as 1024 KB; one more
    // division makes it 1.00 MB.
    if (v >= 1023.5 && unit + 1 < std::size(kUnits)) {
        v /= 1024;
        ++unit;
        format = "%.2f %s";
    }
    std::snprintf(buf, sizeof buf, format, v, kUnits[unit]);
    return buf;
}

std::string ShareText(int64_t part, int64_t whole) {
    const double share =
        whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", share);
    return buf;
}

std::string MapHoverText(std::string_view path, int64_t rootsize, int64_t treesize, int64_t total) {
    std::string out(path);
    out += "\nFiles here: " + HumanSize(rootsize);
    out += "\nWhole tree: " + HumanSize(treesize);
    out += "\nShare of the scan: " + ShareText(treesize, total);
    return out;
}

std::string MapFileHoverText(std::string_view path, int64_t size, int64_t total) {
    std::string out(path);
    out += "\nFile: " + HumanSize(size);
    out += "\nShare of the scan: " + ShareText(size, total);
    return out;
}

namespace {

// Skips blanks, an optional minus sign, decimal digits (at least one) and " KB "; false when
// `s` does not start so.
bool SkipSize(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits == 0 || s.substr(digits, 4) != " KB ") return false;
    s.remove_prefix(digits + 4);
    return true;
}

}  // namespace

std::optional<int> RowOfDir(const std::vector<std::string>& rows, std::string_view path) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string_view r = rows[i];
        // The ending alone is not enough: for /a/ the row of /b/a/ ends the same way, but /b is
        // left over after the two sizes and the row is passed over.
        if (r.size() <= path.size() || !r.ends_with(path)) continue;
        // What stands before the path must be the two sizes and nothing else.
        std::string_view sizes = r.substr(0, r.size() - path.size());
        if (SkipSize(sizes) && SkipSize(sizes) && sizes.empty()) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string GapsTitle(const ScanGaps& gaps) {
    // A stop takes precedence over unread directories here; GapsSentence names both.
    if (gaps.stopped) return "scan stopped, sizes are lower bounds";
    if (gaps.unread > 0) return "incomplete scan, sizes are lower bounds";
    return {};
}

std::string GapsSentence(const ScanGaps& gaps) {
    if (!gaps.Any()) return {};
    std::string unread;
    if (gaps.unread > 0)
        unread =
            std::to_string(gaps.unread) +
            (gaps.unread == 1 ? " directory could not be read" : " directories could not be read");
    std::string s;
    if (gaps.stopped) s = "The scan was stopped before it was through";
    if (gaps.stopped && !unread.empty()) s += ", and ";
    s += unread;
    return s + ": every size shown is a lower bound.";
}

}  // namespace talvek
