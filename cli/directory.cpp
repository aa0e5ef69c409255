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
    const fs::path absolute = fs::weakly_canonical(arg, ec);
    return ec ? arg : absolute.string();
}

}  // namespace talvek::cli
