// Shell patterns on Windows, which has no fnmatch: "*", "?" and "[...]" ("[!...]" negated, a-z
// ranges), ASCII letters in either case as Windows compares names, "/" and "\" alike. A "[" with
// no closing "]" is an ordinary character.

#include "platform/platform.h"

namespace talvek::platform {

namespace {

unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<unsigned char>(u - 'A' + 'a');
    return u == '/' ? '\\' : u;
}

// Matches the class starting at pattern[p] ("[") against `c`; sets `end` past its "]". False
// with end == p when the class is not closed.
bool MatchClass(const std::string& pattern, size_t p, unsigned char c, size_t& end) {
    size_t i = p + 1;
    const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negate) ++i;
    bool hit = false;
    for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        const unsigned char lo = Fold(pattern[i]);
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            hit |= c >= lo && c <= Fold(pattern[i + 2]);
            i += 3;
        } else {
            hit |= c == lo;
            ++i;
        }
    }
    if (i >= pattern.size()) {
        end = p;
        return false;
    }
    end = i + 1;
    return hit != negate;
}

}  // namespace

bool GlobIsLiteral(std::string_view pattern) {
    return pattern.find_first_of("*?[") == std::string_view::npos;
}

const std::string& GlobKey(const std::string& text, std::string& scratch) {
    scratch.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) scratch[i] = static_cast<char>(Fold(text[i]));
    return scratch;
}

bool MatchGlob(const std::string& pattern, const std::string& text) {
    // Iterative, with one backtrack point for the last "*": linear in practice.
    size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            const unsigned char c = Fold(text[t]);
            size_t end = p + 1;
            bool ok;
            if (pattern[p] == '?') {
                ok = true;
            } else if (pattern[p] == '[') {
                ok = MatchClass(pattern, p, c, end);
                if (end == p) {  // not a class: the "[" itself
                    ok = c == '[';
                    end = p + 1;
                }
            } else {
                end = p + 1;
                ok = Fold(pattern[p]) == c;
            }
            if (ok) {
                p = end;
                ++t;
                continue;
            }
        }
        if (starP == std::string::npos) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace talvek::platform
