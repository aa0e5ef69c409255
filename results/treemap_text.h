// The map's texts: sizes in human units, shares, the hover text, and the list row of a record.
#pragma once

#include "scan/scan_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

// Bytes in the largest unit of 1024 that keeps the number at 1 or more: "0 B", "999 B",
// "1.50 KB", "12.0 MB", "325 GB" (three significant digits from KB on).
std::string HumanSize(int64_t bytes);

// `part` as a percentage of `whole` with one decimal ("12.5 %"); "0.0 %" for an empty whole.
std::string ShareText(int64_t part, int64_t whole);

// The hover text: the path, then its root size, tree size and share of the scan, one a line.
std::string MapHoverText(std::string_view path, int64_t rootsize, int64_t treesize, int64_t total);
// The hover text of a file shown on the map: its path, then its size and share of the scan.
std::string MapFileHoverText(std::string_view path, int64_t size, int64_t total);

// What the map says of a scan whose figures are lower bounds (scan_state.h, ScanGaps); empty for
// a whole scan. The title's few words, and the sentence of the status line and details pane.
std::string GapsTitle(const ScanGaps& gaps);
std::string GapsSentence(const ScanGaps& gaps);

// The index of the list row that shows the directory `path` (the two sizes, then exactly that
// path), or none.
std::optional<int> RowOfDir(const std::vector<std::string>& rows, std::string_view path);

}  // namespace talvek
