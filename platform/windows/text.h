// Conversion between the UTF-16 of the Windows API and the UTF-8 byte strings the engine holds.
//
// Windows names are sequences of 16-bit units that need not be valid UTF-16: a name may hold a
// lone surrogate. So that every such name survives the trip to the engine and back (a child is
// opened by the name its parent listed), lone surrogates are written as the three-byte sequence
// their code point would have (the "WTF-8" extension of UTF-8). Valid UTF-16 gives plain UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace talvek::platform::windows {

std::string ToUtf8(std::wstring_view wide);

// The inverse of ToUtf8. Bytes that are no part of a well-formed sequence (which ToUtf8 never
// makes) become U+FFFD each.
std::wstring ToWide(std::string_view utf8);

}  // namespace talvek::platform::windows
