#include "platform/drive.h"

namespace talvek::platform {

bool HasWindowsDrive(std::string_view root) {
    // A UNC path's drive part (\\server\share) is longer than two characters, so it fails the
    // same test as a path without any drive part.
    return root.size() >= 2 && root[1] == ':';
}

bool HasPosixDrive(std::string_view root) { return !root.empty() && root.front() == '/'; }

}  // namespace talvek::platform
