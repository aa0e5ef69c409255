// The threshold boxes' grammar: optional leading spaces, an optional sign, then decimal digits
// within the signed 64-bit range, or "$"/"0x"/"0X" and 1-16 hex digits taken as a 64-bit pattern;
// nothing may follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvek {

std::optional<int64_t> ParseThreshold(std::string_view text);

}  // namespace talvek
