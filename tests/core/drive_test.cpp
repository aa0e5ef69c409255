/*
 * Runs the two text rules for whether a directory has a drive, Windows and POSIX, over tables of
 * literal cases, both in the same build.
 */
#include "platform/drive.h"

#include <gtest/gtest.h>

namespace talvek::platform {
namespace {

// A letter and a colon are enough, in either case and without a backslash; a share path has no
// letter and fails.
TEST(Drive, WindowsRule) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Data", true},
        {"c:\\temp", true},
        {"C:", true},
        {"\\\\server\\share", false},
        {"\\\\server\\share\\dir", false},
        {"docs", false},
        {"", false},
        {"C", false},
        {"Select Directory", false},
        {"/usr", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(HasWindowsDrive(text), ok) << text;
}

// The very first character must be a slash: "~" is not expanded and a leading space is not
// trimmed.
TEST(Drive, PosixRule) {
    const std::pair<const char*, bool> cases[] = {
        {"/", true},     {"/srv/data", true}, {"//server/x", true},        {"", false},
        {"docs", false}, {"~/x", false},      {"Select Directory", false}, {"C:\\Data", false},
        {" /x", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(HasPosixDrive(text), ok) << text;
}

}  // namespace
}  // namespace talvek::platform
