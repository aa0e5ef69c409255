#include "results/row_path.h"

#include <algorithm>

namespace talvek {

namespace {

// Lower-cases A to Z and nothing else, whatever the locale says.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

}  // namespace

std::optional<std::string> DirFromRow(std::string_view row, std::string_view scanRoot) {
    if (scanRoot.empty()) return std::nullopt;
    const auto at = std::search(row.begin(), row.end(), scanRoot.begin(), scanRoot.end(),
                                SameIgnoringAsciiCase);
    if (at == row.end()) return std::nullopt;
    return std::string(at, row.end());
}

}  // namespace talvek
