/*
 * Adds up the rows' lengths, plus two bytes each for CR LF, so the text is allocated only once.
 */
#include "results/copy_text.h"

namespace talvek {

std::string CopyAllText(const std::vector<std::string>& rows) {
    size_t size = 0;
    for (const std::string& row : rows) size += row.size() + 2;
    std::string text;
    text.reserve(size);
    AppendCopyAllText(text, rows.size(), [&](size_t i, std::string& out) { out += rows[i]; });
    return text;
}

}  // namespace talvek
