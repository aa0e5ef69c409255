/*
 * Turns typed text into a signed 64-bit number, or into no value as soon as something does not
 * fit. Spaces and sign are used up first; the prefix of what remains then picks the hex or the
 * decimal path.
 */
#include "results/threshold.h"

namespace talvek {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int64_t> ParseThreshold(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::string_view rest = s.substr(i);
    size_t hexStart = 0;
    if (rest.starts_with('$')) hexStart = 1;
    if (rest.starts_with("0x") || rest.starts_with("0X")) hexStart = 2;
    if (hexStart != 0) {
        const std::string_view digits = rest.substr(hexStart);
        // Leading zeros count towards the 16 digits; a 17th would shift the first one out of v.
        if (digits.empty() || digits.size() > 16) return std::nullopt;
        uint64_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            v = v << 4 | static_cast<uint64_t>(d);
        }
        // Unsigned negation wraps, so "-$1" and "$FFFFFFFFFFFFFFFF" both give -1.
        return static_cast<int64_t>(negative ? 0 - v : v);
    }
    if (rest.empty()) return std::nullopt;
    // Accumulate the magnitude unsigned so that the most negative value fits too.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t v = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so v never passes limit: after 922337203685477580, a positive
        // number may end in 7 but not 8.
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return static_cast<int64_t>(negative ? 0 - v : v);
}

}  // namespace talvek
