// Where a row's directory path starts.
//
// A row is sizes, then the record's path; the row actions find that path again by looking for
// the scan root in the row. The rows carry no link back to their records, so this text search is
// the only way back from a row to a directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvek {

// The row from the first place where `scanRoot` occurs in it to its end, in the row's own bytes;
// none when it does not occur (or the root is empty). The search ignores the case of the ASCII
// letters A to Z only: every other byte, UTF-8 included, must match exactly.
std::optional<std::string> DirFromRow(std::string_view row, std::string_view scanRoot);

}  // namespace talvek
