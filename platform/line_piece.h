// How much of a text of whole lines one write takes, so that a write cut short by a stop signal
// leaves only whole lines behind.
#pragma once

#include <cstddef>
#include <string_view>

namespace talvek::platform {

// The length of the longest prefix of `bytes` of at most `most` bytes (most > 0) that ends at a
// line end; `most` when not even one line fits (a line longer than a write is cut there).
inline size_t LinePiece(std::string_view bytes, size_t most) {
    if (bytes.size() <= most) return bytes.size();
    const size_t end = bytes.rfind('\n', most - 1);
    return end == std::string_view::npos ? most : end + 1;
}

}  // namespace talvek::platform
