// Where the shared MIME database is on POSIX systems.

#include "platform/platform.h"

namespace talvek::platform {

std::string SharedMimeFolder() { return "/usr/share/mime/"; }

}  // namespace talvek::platform
