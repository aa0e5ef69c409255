// The texts of a map of growth: a signed size, the hover text and the total's change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvek {

// A change in HumanSize's units with its sign: "+1.50 MB", "-512 B", "0 B".
std::string SignedSize(int64_t bytes);

// The hover text of a directory of NEW: its path, then "old → new (change)" (for one OLD did
// not have, "new: SIZE").
std::string GrowthHoverText(std::string_view path, int64_t oldTree, int64_t newTree, bool isNew);

// The total's change for the legend: "Total: 10.0 MB → 12.5 MB (+2.50 MB)".
std::string GrowthTotalText(int64_t oldTotal, int64_t newTotal);

}  // namespace talvek
