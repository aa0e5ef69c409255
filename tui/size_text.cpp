/*
 * Turns byte counts into short texts for the browser's lines. The percentage and the bar share one
 * fraction held between 0 and 1, and a change is a size with a plus sign added. Negative numbers
 * are negated as unsigned values, so the lowest int64_t works too.
 */
#include "tui/size_text.h"

#include <cstdio>
#include <iterator>

namespace talvek::tui {

namespace {

double Share(int64_t part, int64_t whole) {
    // An empty whole gives 0 instead of a division by zero. The cap at 1 keeps ShareBar's `width -
    // filled` from wrapping around.
    if (whole <= 0 || part <= 0) return 0;
    const double s = static_cast<double>(part) / static_cast<double>(whole);
    return s > 1 ? 1 : s;
}

}  // namespace

std::string SizeText(int64_t bytes, bool si) {
    static const char* const kBinary[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    static const char* const kSi[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    const char* const* units = si ? kSi : kBinary;
    const double step = si ? 1000 : 1024;
    const bool negative = bytes < 0;
    const uint64_t magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    const std::string sign = negative ? "-" : "";
    if (static_cast<double>(magnitude) < step) return sign + std::to_string(magnitude) + " B";
    double v = static_cast<double>(magnitude);
    size_t unit = 0;
    // The length of kBinary bounds both tables: they must stay equally long.
    while (v >= step && unit + 1 < std::size(kBinary)) {
        v /= step;
        ++unit;
    }
    // A value that rounds up to a whole step moves to the next unit.
    if (v >= step - 0.5 && unit + 1 < std::size(kBinary)) {
        // 1,048,575 bytes come to 1023.999 KiB, which would print as "1024 KiB"; one more step
        // makes it "1.00 MiB".
        v /= step;
        ++unit;
    }
    // The limits lie where rounding adds a digit: 9.996 prints as "10.0", not "10.00".
    const char* format = v < 9.995 ? "%s%.2f %s" : v < 99.95 ? "%s%.1f %s" : "%s%.0f %s";
    char buf[32];
    std::snprintf(buf, sizeof buf, format, sign.c_str(), v, units[unit]);
    return buf;
}

std::string ChangeText(int64_t bytes, bool si) {
    if (bytes == 0) return "0 B";
    return (bytes > 0 ? "+" : "") + SizeText(bytes, si);
}

std::string PercentText(int64_t part, int64_t whole) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * Share(part, whole));
    return buf;
}

std::string ShareBar(int64_t part, int64_t whole, size_t width) {
    const auto filled = static_cast<size_t>(Share(part, whole) * static_cast<double>(width) + 0.5);
    std::string bar(filled, '#');
    bar.append(width - filled, ' ');
    return bar;
}

std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits is left: in 1234567 before the 2 and the
        // 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string ExactBytes(int64_t bytes) {
    const std::string text = bytes < 0 ? "-" + Grouped(uint64_t{0} - static_cast<uint64_t>(bytes))
                                       : Grouped(static_cast<uint64_t>(bytes));
    return text + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace talvek::tui
