/*
 * Makes raw name bytes printable and measures or cuts the result by display columns. DecodeUtf8 is
 * the base of all of it: a length of 0 tells the caller that the sequence is invalid, and the
 * caller then handles one byte and moves on by one, so the loops always advance. DisplayWidth,
 * CutEnd and CutMiddle must count widths alike, or padded rows would miss the screen's width.
 */
#include "tui/name_text.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace talvek::tui {

namespace {

void AppendHex(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Characters that print nothing yet change how the text around them reads.
bool Invisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0x061C;
}

// wcwidth follows the current locale and gives -1 for what it cannot print, which is counted as
// one column. Combining characters may count as 0.
int Columns(char32_t c) {
    if (c < 0x80) return 1;
    const int w = ::wcwidth(static_cast<wchar_t>(c));
    return w < 0 ? 1 : w;
}

}  // namespace

// `at` must be inside `s`, as the lead byte is read unchecked. The lead gives the length and top
// bits, and each following byte adds six: E2 80 A6 goes 0x2, 0x80, 0x2026.
CodePoint DecodeUtf8(std::string_view s, size_t at) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(at);
    if (lead < 0x80) return {lead, 1};
    size_t n;
    char32_t c;
    // C0 and C1 could only start overlong forms, so two-byte sequences need no further check
    // below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
    } else {
        return {0, 0};
    }
    // A sequence cut off by the end of the text is invalid as a whole.
    if (at + n > s.size()) return {0, 0};
    for (size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (b(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, n};
}

std::string EscapeName(std::string_view bytes, bool utf8) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendHex(out, byte);
            ++i;
            continue;
        }
        if (byte == '\\') {
            // Doubled so that a name holding the four characters \x1b cannot be mistaken for an
            // escaped control byte.
            out += "\\\\";
            ++i;
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const CodePoint cp = utf8 ? DecodeUtf8(bytes, i) : CodePoint{0, 0};
        // U+009B, stored as C2 9B, becomes "\xc2\x9b": after the first byte is written, the second
        // is found invalid as a lead and escaped in turn.
        if (cp.length == 0 || (cp.value >= 0x80 && cp.value < 0xA0)) {
            AppendHex(out, byte);  // invalid, or a C1 control: each byte on its own
            ++i;
            continue;
        }
        if (Invisible(cp.value)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%04x}", static_cast<unsigned>(cp.value));
            out += buf;
        } else {
            out.append(bytes.substr(i, cp.length));
        }
        i += cp.length;
    }
    return out;
}

size_t DisplayWidth(std::string_view text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeUtf8(text, i);
        width += cp.length == 0 ? 1 : static_cast<size_t>(Columns(cp.value));
        i += cp.length == 0 ? 1 : cp.length;
    }
    return width;
}

std::string CutEnd(std::string_view text, size_t width) {
    size_t used = 0, end = 0;
    while (end < text.size()) {
        const CodePoint cp = DecodeUtf8(text, end);
        const size_t len = cp.length == 0 ? 1 : cp.length;
        const size_t w = cp.length == 0 ? 1 : static_cast<size_t>(Columns(cp.value));
        // Zero-width characters still pass when the width is used up, so combining marks stay with
        // the letter before them.
        if (used + w > width) break;
        used += w;
        end += len;
    }
    return std::string(text.substr(0, end));
}

std::string CutMiddle(std::string_view text, size_t width, std::string_view mark) {
    if (DisplayWidth(text) <= width) return std::string(text);
    if (width == 0) return {};
    if (width == 1) return std::string(mark);
    // The character starts and their widths, so that the tail can be taken from the end.
    struct Char {
        size_t at, width;
    };
    std::vector<Char> chars;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeUtf8(text, i);
        chars.push_back({i, cp.length == 0 ? 1 : static_cast<size_t>(Columns(cp.value))});
        i += cp.length == 0 ? 1 : cp.length;
    }
    const size_t room = width - 1;
    // The head gets the odd column. "abcdefghij" at width 6 has room for 5 beside the mark: 3 in
    // front and 2 behind, "abc…ij".
    const size_t headRoom = (room + 1) / 2, tailRoom = room - headRoom;
    size_t head = 0, used = 0;
    while (head < chars.size() && used + chars[head].width <= headRoom) used += chars[head++].width;
    size_t tail = chars.size(), tailUsed = 0;
    // Columns the head could not fill, because a wide character did not fit, go to the tail.
    // Stopping at `head` keeps the two parts from overlapping.
    while (tail > head && tailUsed + chars[tail - 1].width <= tailRoom + (headRoom - used))
        tailUsed += chars[--tail].width;
    std::string out(text.substr(0, head < chars.size() ? chars[head].at : text.size()));
    out += mark;
    if (tail < chars.size()) out.append(text.substr(chars[tail].at));
    return out;
}

}  // namespace talvek::tui
