// Date and time texts in the user's locale: GetDateFormatEx with the short date and
// GetTimeFormatEx with the long time of LOCALE_NAME_USER_DEFAULT, on local time.

#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <cstdio>

namespace talvek::platform {

namespace {

// 100-ns ticks from 1601-01-01 (FILETIME's epoch) to 1970-01-01 (system_clock's).
constexpr int64_t kUnixEpochTicks = 116444736000000000;

// Local time of `t`; all zero when it lies outside what the conversions take.
SYSTEMTIME LocalSystemTime(TimePoint t) {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    const int64_t ticks =
        std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count() + kUnixEpochTicks;
    SYSTEMTIME local{};
    if (ticks < 0) return local;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return SYSTEMTIME{};
    return local;
}

}  // namespace

std::string IsoDateText(int64_t unixSeconds) {
    const SYSTEMTIME st = LocalSystemTime(TimePoint(std::chrono::seconds(unixSeconds)));
    if (st.wYear == 0) return "0000-00-00";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", unsigned{st.wYear}, unsigned{st.wMonth},
                  unsigned{st.wDay});
    return buffer;
}

namespace {

std::string TimeText(const SYSTEMTIME& st, DWORD flags) {
    wchar_t buffer[128];
    const int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &st, nullptr, buffer, 128);
    return n > 0 ? windows::ToUtf8(std::wstring_view(buffer, n - 1)) : std::string();
}

std::string DateText(const SYSTEMTIME& st) {
    wchar_t buffer[128];
    const int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer,
                                  128, nullptr);
    return n > 0 ? windows::ToUtf8(std::wstring_view(buffer, n - 1)) : std::string();
}

}  // namespace

std::string DateTimeText(TimePoint t) {
    const SYSTEMTIME st = LocalSystemTime(t);
    std::string text = DateText(st);
    if (st.wHour != 0 || st.wMinute != 0 || st.wSecond != 0) {
        text.push_back(' ');
        text += TimeText(st, 0);
    }
    return text;
}

std::string ElapsedText(std::chrono::seconds d) {
    long secs = static_cast<long>(d.count() % 86400);
    if (secs < 0) secs += 86400;
    SYSTEMTIME st{};
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = static_cast<WORD>(secs / 3600);
    st.wMinute = static_cast<WORD>(secs / 60 % 60);
    st.wSecond = static_cast<WORD>(secs % 60);
    // A duration has no AM or PM: the locale's long time on a 24-hour clock, marker dropped.
    return TimeText(st, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER);
}

std::chrono::seconds LocalTimeOfDay(TimePoint t) {
    const SYSTEMTIME st = LocalSystemTime(t);
    return std::chrono::seconds(st.wHour * 3600 + st.wMinute * 60 + st.wSecond);
}

// The *Ex calls above take the user's locale themselves; there is nothing to set up.
bool InitLocale() { return true; }

}  // namespace talvek::platform
