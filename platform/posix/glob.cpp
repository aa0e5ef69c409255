// Shell patterns on POSIX: fnmatch(3) without flags, so "*" also matches "/" and a leading dot.

#include "platform/platform.h"

#include <fnmatch.h>

namespace talvek::platform {

bool MatchGlob(const std::string& pattern, const std::string& text) {
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

bool GlobIsLiteral(std::string_view pattern) {
    return pattern.find_first_of("*?[\\") == std::string_view::npos;
}

const std::string& GlobKey(const std::string& text, std::string& /*scratch*/) { return text; }

}  // namespace talvek::platform
