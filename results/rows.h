// The text of a list row, and which records the size filter shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvek {

// Characters of v written in decimal (the minus sign counting).
int DecimalWidth(int64_t v);

// (rootsize div 1024) right-aligned to w1, " KB ", " ", (dirsize div 1024) right-aligned to w2,
// " KB ", then the path's bytes as they are.
void AppendRow(std::string& out, int64_t rootsize, int64_t dirsize, int w1, int w2,
               std::string_view path);

// Shown when the filter is off, or the root size is below less KB or above gr KB (strictly;
// compared exactly, also where KB × 1024 would leave the 64-bit range).
bool Shown(int64_t rootsize, bool filterOn, int64_t gr, int64_t less);

}  // namespace talvek
