/*
 * Joins the root's last name, a dash, a local date and an extension into a file name, and a file
 * name and its scan time into a title.
 */
#include "store/save_name.h"

#include <ctime>

namespace talvek::store {

namespace {

// "/usr/" loses its trailing separator and gives "usr"; "/" is left whole, so nothing follows its
// separator and the name becomes "root".
std::string LastName(std::string root) {
    while (root.size() > 1 && root.back() == platform::kSeparator) root.pop_back();
    const size_t slash = root.find_last_of(platform::kSeparator);
    std::string name = slash == std::string::npos ? root : root.substr(slash + 1);
    // A drive root ("C:") or the file system's root has no last name of its own.
    if (name.empty() || name.back() == ':') name = "root";
    return name;
}

std::string LocalDate(platform::TimePoint t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    const std::tm* tm = std::localtime(&secs);
    // These zeros stay when localtime cannot convert the time; a four-digit year needs 11 bytes
    // with the NUL.
    char text[16] = "0000-00-00";
    if (tm != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", tm);
    return text;
}

}  // namespace

std::string SuggestedSaveName(const std::string& root, std::optional<platform::TimePoint> start,
                              platform::TimePoint now, std::string_view extension) {
    std::string name = LastName(root);
    name += '-';
    name += LocalDate(start.value_or(now));
    name += extension;
    return name;
}

std::string ShownFileTitle(const std::string& file, std::optional<platform::TimePoint> start) {
    if (!start) return file;
    return file + ", scanned " + platform::DateTimeText(*start);
}

}  // namespace talvek::store
