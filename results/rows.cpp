/*
 * Writes a row as two padded KB columns and a path, and decides by the root size which records are
 * shown.
 */
#include "results/rows.h"

#include <charconv>

namespace talvek {

int DecimalWidth(int64_t v) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars always has room.
    char buffer[24];
    return static_cast<int>(std::to_chars(buffer, buffer + sizeof buffer, v).ptr - buffer);
}

namespace {

void AppendPadded(std::string& out, int64_t v, int width) {
    char buffer[24];
    const auto n = static_cast<int>(std::to_chars(buffer, buffer + sizeof buffer, v).ptr - buffer);
    if (width > n) out.append(static_cast<size_t>(width - n), ' ');
    out.append(buffer, static_cast<size_t>(n));
}

}  // namespace

void AppendRow(std::string& out, int64_t rootsize, int64_t dirsize, int w1, int w2,
               std::string_view path) {
    AppendPadded(out, rootsize / 1024, w1);
    out += " KB  ";
    AppendPadded(out, dirsize / 1024, w2);
    out += " KB ";
    out += path;
}

void AppendListRow(std::string& out, const DirList& dirs, const ListRow& row) {
    AppendRow(out, row.rootsize, row.dirsize, row.w1, row.w2, {});
    dirs.AppendPath(row.path, out);
}

bool Shown(int64_t rootsize, bool filterOn, int64_t gr, int64_t less) {
    // With less 1 and gr 1000 the filter shows sizes under 1024 or over 1024000 bytes; 128 bits
    // keep the products from overflowing.
    const __int128 size = rootsize;
    return size < static_cast<__int128>(less) * 1024 || !filterOn ||
           size > static_cast<__int128>(gr) * 1024;
}

}  // namespace talvek
