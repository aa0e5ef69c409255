// Windows has no shared MIME database: every kind's group is "other" there.

#include "platform/platform.h"

namespace talvek::platform {

std::string SharedMimeFolder() { return {}; }

}  // namespace talvek::platform
