// Date and time texts in the process locale.

#include "platform/platform.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <ctime>

namespace talvek::platform {

namespace {

std::tm LocalTm(TimePoint t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return tm;
}

// strftime returns 0 when the text does not fit in the buffer, so the result is then an empty
// string, never a cut one.
std::string Format(const char* format, const std::tm& tm) {
    char buffer[256];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

// How the locale writes a time: the separators between its fields and whether hours get a
// leading zero, read off the long time of 01:02:03.
struct TimeShape {
    std::string hourMinute = ":";
    std::string minuteSecond = ":";
    bool hourZero = true;
};

// With "1.02.03", "02" is found at 2 and "03" at 5; the hour ends at 1, both separators are "."
// and hourZero is false. A text without these digits in this order keeps the defaults.
TimeShape ReadTimeShape() {
    std::tm tm{};
    tm.tm_hour = 1;
    tm.tm_min = 2;
    tm.tm_sec = 3;
    tm.tm_mday = 1;
    tm.tm_year = 100;
    const std::string s = Format("%X", tm);
    TimeShape shape;
    const auto m = s.find("02");
    const auto sec = m == std::string::npos ? m : s.find("03", m + 2);
    if (sec == std::string::npos) return shape;
    // Steps back from the minutes to the last hour digit, so a separator of several bytes is taken
    // whole.
    size_t hourEnd = m;
    while (hourEnd > 0 && !std::isdigit(static_cast<unsigned char>(s[hourEnd - 1]))) --hourEnd;
    if (hourEnd == 0) return shape;
    shape.hourMinute = s.substr(hourEnd, m - hourEnd);
    shape.minuteSecond = s.substr(m + 2, sec - m - 2);
    shape.hourZero = hourEnd >= 2 && s.compare(hourEnd - 2, 2, "01") == 0;
    return shape;
}

void AppendTwoDigits(std::string& out, long v) {
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string DateTimeText(TimePoint t) {
    const std::tm tm = LocalTm(t);
    std::string text = Format("%x", tm);
    // Exactly midnight, local time, gives the date alone.
    if (tm.tm_hour != 0 || tm.tm_min != 0 || tm.tm_sec != 0) {
        text += ' ';
        text += Format("%X", tm);
    }
    return text;
}

std::string IsoDateText(int64_t unixSeconds) {
    const auto secs = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!localtime_r(&secs, &tm)) return "0000-00-00";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    return buffer;
}

std::string ElapsedText(std::chrono::seconds d) {
    // Whole days are dropped: 90000 s leaves 3600, shown as one hour.
    long secs = static_cast<long>(d.count() % 86400);
    // % keeps the sign in C++: -1 becomes 86399, so 23:59:59, and the digits below never see a
    // negative value.
    if (secs < 0) secs += 86400;
    const TimeShape shape = ReadTimeShape();
    const long h = secs / 3600;
    std::string out;
    if (shape.hourZero) {
        AppendTwoDigits(out, h);
    } else {
        out += std::to_string(h);
    }
    out += shape.hourMinute;
    AppendTwoDigits(out, secs / 60 % 60);
    out += shape.minuteSecond;
    AppendTwoDigits(out, secs % 60);
    return out;
}

// The clock reading, which on a day with a clock change differs from the seconds passed since
// midnight.
std::chrono::seconds LocalTimeOfDay(TimePoint t) {
    const std::tm tm = LocalTm(t);
    return std::chrono::seconds(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
}

// Until this has run the process is in the "C" locale, which %x and %X follow. False means the
// environment's locale could not be set.
bool InitLocale() {
    if (std::setlocale(LC_ALL, "") != nullptr) return true;
    std::setlocale(LC_ALL, "C");
    return false;
}

}  // namespace talvek::platform
