// Sizes and shares as the terminal browser's lines show them.
#pragma once

#include <cstdint>
#include <string>

namespace talvek::tui {

// Bytes in the largest unit that keeps the number at 1 or more, three significant digits from
// the first unit on: powers of 1,024 ("999 B", "1.50 KiB", "12.0 MiB") or, with `si`, of 1,000
// ("1.50 kB", "12.0 MB"). At most 8 columns; negative sizes get a minus sign in front.
std::string SizeText(int64_t bytes, bool si);

// A change: "+1.50 KiB", "-12.0 MiB" or "0 B".
std::string ChangeText(int64_t bytes, bool si);

// `part` of `whole` as a percentage with one decimal, "100.0%"; "0.0%" for an empty whole.
std::string PercentText(int64_t part, int64_t whole);

// A bar of `width` cells, '#' for the share filled and ' ' for the rest (rounded to the cell).
std::string ShareBar(int64_t part, int64_t whole, size_t width);

// "1,234,567".
std::string Grouped(uint64_t n);

// Bytes exactly: "1,234,567 bytes".
std::string ExactBytes(int64_t bytes);

}  // namespace talvek::tui
