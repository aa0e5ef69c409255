// Names as a terminal may show them: escaped, measured in columns, cut in the middle.
//
// A directory name is bytes: it need not be UTF-8 and may hold control characters, which a
// terminal would obey (an escape sequence in a name could move the cursor, change colours or
// set the window title). Everything sent to the screen passes EscapeName first, so the screen
// only ever sees printable characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvek::tui {

// `bytes` with every byte that is not part of a printable character written as "\xNN" (control
// characters, DEL, C1 controls, bytes of invalid UTF-8), a backslash as "\\", and the invisible
// characters that reorder or hide text (bidirectional controls, zero-width ones) as "\u{XXXX}".
// With `utf8` false (the terminal's locale is not UTF-8) every byte above 0x7F is escaped.
std::string EscapeName(std::string_view bytes, bool utf8);

// Columns taken by `text`, which EscapeName made (or plain printable ASCII).
size_t DisplayWidth(std::string_view text);

// `text` cut to at most `width` columns by dropping its middle, marked by `mark` (one column:
// "…", or "~" on a terminal that is not UTF-8). Characters are never split.
std::string CutMiddle(std::string_view text, size_t width, std::string_view mark);

// `text` cut at its end to at most `width` columns (no mark).
std::string CutEnd(std::string_view text, size_t width);

// The next code point of valid UTF-8 at `at` and its length; length 0 for an invalid sequence.
struct CodePoint {
    char32_t value;
    size_t length;
};
CodePoint DecodeUtf8(std::string_view bytes, size_t at);

}  // namespace talvek::tui
