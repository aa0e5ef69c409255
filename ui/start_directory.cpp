/*
 * Turns a command-line argument into a starting directory by checking it on the file system,
 * making it absolute if needed, and cutting a file's name off.
 */
#include "ui/start_directory.h"

#include <filesystem>
#include <system_error>

namespace talvek::ui {

namespace fs = std::filesystem;

std::string DirectoryPart(std::string_view file, char separator) {
    const bool drives = separator == '\\';
    const size_t last = drives ? file.find_last_of("\\:") : file.rfind(separator);
    if (last == std::string_view::npos) return {};
    if (file[last] == ':') return std::string(file.substr(0, last + 1));
    // A doubled separator stays whole: "//b.txt" has its last one at 1, after another, and gives
    // "//".
    const bool keep = last == 0 ? !drives : file[last - 1] == separator || file[last - 1] == ':';
    return std::string(file.substr(0, keep ? last + 1 : last));
}

std::optional<std::string> StartDirectory(const std::string& arg) {
    if (arg.empty()) return std::nullopt;
    std::error_code ec;
    const fs::file_status st = fs::status(arg, ec);
    if (ec || !fs::exists(st)) return std::nullopt;
    std::string path = arg;
    if (!fs::path(arg).is_absolute()) {
        // Only relative arguments are resolved, symbolic links included; absolute ones keep their
        // spelling.
        path = fs::canonical(arg, ec).string();
        if (ec) return std::nullopt;
    }
    if (fs::is_directory(st)) return path;
    return DirectoryPart(path);
}

}  // namespace talvek::ui
