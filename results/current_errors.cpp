/*
 * Keeps the error lines of one scan's growing protocol that still hold. Follow compares the
 * protocol with a bookmark of scan name, line count and last line. If it only grew, just the new
 * lines are read, and a total's line among them first drops the old errors below the rescanned
 * directories; otherwise everything is read afresh.
 */
#include "results/current_errors.h"

#include "results/tally_rows.h"
#include "scan/scan_run.h"
#include "scan/walk.h"

#include <algorithm>

namespace talvek {

namespace {

bool IsTotalLine(const std::string& line) {
    // Cut from TotalLine's own text up to the colon, so the test follows its wording; built once,
    // on the first call.
    static const std::string prefix = [] {
        const std::string total = TotalLine(0);
        return total.substr(0, total.find(':') + 1);
    }();
    return line.starts_with(prefix);
}

bool Below(const std::string& line, const std::vector<std::string>& dirs) {
    const std::string path = ErrorRows({line}).front().path;
    return std::any_of(dirs.begin(), dirs.end(),
                       [&path](const std::string& dir) { return path.starts_with(dir); });
}

}  // namespace

bool CurrentErrors::Grown(const std::string& scan, const std::vector<std::string>& protocol) const {
    return scan == scan_ && seen_ > 0 && protocol.size() >= seen_ && protocol[seen_ - 1] == last_;
}

void CurrentErrors::Follow(const std::string& scan, const std::vector<std::string>& protocol,
                           std::vector<std::string>& rescanned) {
    size_t from = 0;
    if (Grown(scan, protocol)) {
        from = seen_;
        const bool walked = std::any_of(protocol.begin() + static_cast<std::ptrdiff_t>(from),
                                        protocol.end(), IsTotalLine);
        if (walked) {
            // Before the new lines are appended below: a directory that failed again would
            // otherwise lose its new line as well.
            std::erase_if(lines_, [&](const std::string& line) { return Below(line, rescanned); });
            rescanned.clear();
        }
    } else {
        lines_.clear();
        rescanned.clear();
    }
    for (size_t i = from; i < protocol.size(); ++i)
        if (protocol[i].starts_with(kErrorLinePrefix)) lines_.push_back(protocol[i]);
    scan_ = scan;
    seen_ = protocol.size();
    last_ = protocol.empty() ? std::string() : protocol.back();
}

bool RescannedSinceWalk(const std::vector<std::string>& protocol) {
    return std::count_if(protocol.begin(), protocol.end(), IsTotalLine) > 1;
}

}  // namespace talvek
