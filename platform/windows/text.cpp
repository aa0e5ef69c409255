/*
 * Converts in both directions by way of single code points. ToUtf8 joins each surrogate pair and
 * has AppendUtf8 write the result; ToWide has Decode read one sequence at a time and AppendUtf16
 * write it. Each turn of either loop consumes at least one unit or byte, so malformed input is
 * converted too and cannot stall them.
 */
#include "platform/windows/text.h"

namespace talvek::platform::windows {

namespace {

bool IsHigh(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t cp) {
    auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<wchar_t>(cp));
    } else {
        cp -= 0x10000;
        // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give D83D and the lower ten,
        // 0x200, give DE00.
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes the sequence at s[i]; returns its length, or 0 when it is not well formed. Encoded
// surrogates (ED A0..BF xx) are accepted: they are how ToUtf8 writes lone ones.
size_t Decode(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = b(i);
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        // The narrowed second byte keeps one spelling per code point: after E0 a byte under A0
        // would encode a value below 0x800, after F0 one under 90 a value below 0x10000. After F4,
        // one over 8F would pass U+10FFFF.
        if (lead == 0xE0) lo = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a truncated sequence.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned c = b(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

}  // namespace

std::string ToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const unsigned u = static_cast<unsigned>(wide[i]) & 0xFFFF;
        // A high unit at the end, or without a low one after it, is not a pair and falls to the
        // else branch.
        if (IsHigh(u) && i + 1 < wide.size() && IsLow(static_cast<unsigned>(wide[i + 1]))) {
            const unsigned low = static_cast<unsigned>(wide[++i]);
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else {
            AppendUtf8(out, u);  // a lone surrogate gets its own three bytes
        }
    }
    return out;
}

std::wstring ToWide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const size_t n = Decode(utf8, i, cp);
        if (n == 0) {
            out.push_back(L'\xFFFD');
            // Only one byte is skipped, since the next may start a good sequence: E2 41 gives
            // U+FFFD, then "A".
            ++i;
        } else {
            AppendUtf16(out, cp);
            i += n;
        }
    }
    return out;
}

}  // namespace talvek::platform::windows
