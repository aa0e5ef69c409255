// Date and time texts in real locales, generated for the test without root.

#include "platform/platform.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace talvek {
namespace {

using namespace std::chrono;
using platform::TimePoint;

// 2026-12-22 in UTC, at the given time of day.
TimePoint At(int h, int m, int s) { return TimePoint(seconds(1797897600 + h * 3600 + m * 60 + s)); }

// The locale, the TZ and LOCPATH variables are process-wide, so the suite sets the variables up
// once and each test leaves the locale at "C" for the next one.
class Locales : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
        dir_ = new test::TempTree();
        // The && lets the command exit with 0 only when both locales were built, so one flag
        // covers both. Each output directory bears the name later passed to setlocale.
        const std::string cmd = "localedef -i en_US -f UTF-8 " + (*dir_ / "en_US.UTF-8") +
                                " >/dev/null 2>&1 && localedef -i de_DE -f UTF-8 " +
                                (*dir_ / "de_DE.UTF-8") + " >/dev/null 2>&1";
        generated_ = std::system(cmd.c_str()) == 0;
        // The C library looks for locales under LOCPATH, which is how the generated ones are found
        // without being installed.
        setenv("LOCPATH", dir_->root().c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("LOCPATH");
        std::setlocale(LC_ALL, "C");
        delete dir_;
    }
    void Use(const char* name) {
        if (!generated_) GTEST_SKIP() << "localedef could not generate the test locales";
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    static inline test::TempTree* dir_ = nullptr;
    static inline bool generated_ = false;
};

TEST_F(Locales, CLocale) {
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(platform::DateTimeText(At(5, 49, 56)), "12/22/26 05:49:56");
    EXPECT_EQ(platform::DateTimeText(At(0, 0, 0)), "12/22/26");  // midnight: the date alone
    EXPECT_EQ(platform::ElapsedText(seconds(5)), "00:00:05");
    // 3723 seconds are 1 h, 2 min and 3 s; the 86400 of a full day leave no trace in the text.
    EXPECT_EQ(platform::ElapsedText(seconds(86400 + 3723)), "01:02:03");  // days dropped
    // 123 is 2 * 60 + 3, the minutes and seconds of 13:02:03.
    EXPECT_EQ(platform::LocalTimeOfDay(At(13, 2, 3)), seconds(13 * 3600 + 123));
}

// The same locale turns 17 h into 05 PM for a time of day, but a duration of 13 h must stay 13.
TEST_F(Locales, TwelveHourLocaleWritesDurationsWithoutMarker) {
    Use("en_US.UTF-8");
    EXPECT_EQ(platform::DateTimeText(At(17, 4, 5)), "12/22/2026 05:04:05 PM");
    EXPECT_EQ(platform::ElapsedText(seconds(5)), "00:00:05");
    EXPECT_EQ(platform::ElapsedText(seconds(13 * 3600 + 61)), "13:01:01");
}

TEST_F(Locales, GermanLocale) {
    Use("de_DE.UTF-8");
    EXPECT_EQ(platform::DateTimeText(At(17, 4, 5)), "22.12.2026 17:04:05");
    EXPECT_EQ(platform::ElapsedText(seconds(65)), "00:01:05");
}

TEST_F(Locales, UnknownLocaleFallsBackToC) {
    const char* old = std::getenv("LC_ALL");
    // Copied because the setenv below may invalidate the pointer getenv returned; the null check
    // also keeps an unset variable apart from an empty one.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "xx_XX.UTF-8", 1);
    EXPECT_FALSE(platform::InitLocale());
    EXPECT_EQ(platform::ElapsedText(seconds(5)), "00:00:05");
    if (old) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

TEST(ErrorText, TrimmedAndEmptyWhenUnknown) {
    EXPECT_EQ(platform::ErrorText(13), "Permission denied");
    EXPECT_EQ(platform::ErrorText(2), "No such file or directory");
    // An unknown code must give an empty text, not a generic phrase with the number in it.
    EXPECT_EQ(platform::ErrorText(987654), "");
}

}  // namespace
}  // namespace talvek
