/*
 * Runs one table of texts through ParseThreshold and compares each result with the expected
 * number, or with no value where the text must be refused.
 */
#include "results/threshold.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

struct Case {
    const char* text;
    std::optional<int64_t> value;
};

TEST(Threshold, Grammar) {
    // Hex digits fill the 64 bits as they stand, so sixteen F's give -1, while decimal
    // 9223372036854775808, one past INT64_MAX, is refused. Leading spaces pass; a leading tab or
    // trailing space does not.
    const Case cases[] = {
        {"1000", 1000},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"$10", 16},
        {"0x1f", 31},
        {"0XFF", 255},
        {"-$10", -16},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"$8000000000000000", INT64_MIN},
        {"$10000000000000000", std::nullopt},  // 17 digits
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$g", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 ", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"+-1", std::nullopt},
        {"\t1", std::nullopt},
        {"1.5", std::nullopt},
        {"- 1", std::nullopt},
    };
    // The quotes make blank texts visible in a failure.
    for (const Case& c : cases) EXPECT_EQ(ParseThreshold(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace talvek
