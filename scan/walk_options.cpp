/*
 * Puts the walk options into two other forms: a protocol line to read and the request for the
 * directory readers.
 */
#include "scan/walk_options.h"

namespace talvek {

std::string SizesLine(const WalkOptions& options) {
    std::string line;
    auto add = [&line](const std::string& part) {
        // An empty line marks the first part: diskUsage with two excludes gives "Sizes: on disk, 2
        // exclusions".
        line += line.empty() ? "Sizes: " : ", ";
        line += part;
    };
    if (options.diskUsage) add("on disk");
    if (options.linksOnce) add("hard links once");
    if (options.oneFileSystem) add("one file system");
    if (const size_t n = options.excludes.size(); n > 0)
        add(std::to_string(n) + (n == 1 ? " exclusion" : " exclusions"));
    return line;
}

platform::ReadOptions ReadOptionsFor(const WalkOptions& options) {
    platform::ReadOptions r;
    r.oneFileSystem = options.oneFileSystem;
    r.fileDetails = options.diskUsage || options.linksOnce;
    return r;
}

}  // namespace talvek
