/*
 * Builds the protocol lines in a fixed order; header.root and header.totalBytes must be set before
 * the call, as both are written into the lines.
 */
#include "store/import_protocol.h"

#include "scan/scan_run.h"

namespace talvek::store {

void ImportProtocol(SaveHeader& header, platform::TimePoint t, std::vector<std::string> errors,
                    const std::vector<std::string>& notes) {
    header.start = t;
    header.sorted = t;
    header.lines.push_back(platform::DateTimeText(t));
    header.lines.push_back("Volume ID:");
    header.lines.push_back(header.root);
    for (std::string& line : errors) header.lines.push_back(std::move(line));
    ScanState stamp;
    stamp.StartTime = t;
    // A clock fixed at the start time makes the stamp show no time passed.
    stamp.Now = [t] { return t; };
    header.lines.push_back(stamp.StampSinceStart());
    header.lines.insert(header.lines.end(), notes.begin(), notes.end());
    header.lines.push_back(TotalLine(header.totalBytes));
}

}  // namespace talvek::store
