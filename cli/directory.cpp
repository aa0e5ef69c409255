#include "cli/directory.h"

#include <filesystem>
#include <system_error>

namespace talvek::cli {

namespace fs = std::filesystem;

// The window makes its relative start directory absolute the same way (fs::canonical, which
// weakly_canonical equals for an existing path). Only a path relative in both parts is taken
// against the working directory: on Windows "\x", "\\server\share" (no drive letter) and
// "C:x" (a drive of its own) go to the drive check as they are.
std::string ScanDirectory(const std::string& arg) {
    const fs::path path(arg);
    if (arg.empty() || path.has_root_name() || path.has_root_directory()) return arg;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return arg;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.string() : resolved.string();
}

}  // namespace talvek::cli
