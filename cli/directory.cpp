#include "cli/directory.h"

#include <filesystem>
#include <system_error>

namespace talvek::cli {

namespace fs = std::filesystem;

// The window makes its relative start directory absolute the same way (fs::canonical, which
// weakly_canonical equals for an existing path).
std::string ScanDirectory(const std::string& arg) {
    if (arg.empty() || fs::path(arg).is_absolute()) return arg;
    std::error_code ec;
    const fs::path absolute = fs::absolute(arg, ec);
    if (ec) return arg;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.string() : resolved.string();
}

}  // namespace talvek::cli
