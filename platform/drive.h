// The drive check, as a pure function of the text the user typed, for both path styles.
#pragma once

#include <string_view>

namespace talvek::platform {

// Windows: the drive part is the first two characters when the second is ':'; for \\server\share
// it is the server and share; otherwise empty. The check passes only for a letter-and-colon
// drive part ("C:", "c:\temp"); "\\server\share", "docs" and "" fail.
bool HasWindowsDrive(std::string_view root);

// POSIX: only an absolute path names a place on a volume ("/", "/srv/data"); "docs", "~/x", ""
// and "Select Directory" fail.
bool HasPosixDrive(std::string_view root);

}  // namespace talvek::platform
