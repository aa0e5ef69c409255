// The directory named on talvek-cli's command line, as the scan gets it.
#pragma once

#include <string>

namespace talvek::cli {

// A relative path made absolute against the working directory, with symbolic links resolved as
// far as the path exists (a missing rest is appended as given, so the walk reports it missing).
// Any other path (absolute, empty, with a root or a drive of its own, or one the system cannot
// resolve) is returned as given, for the drive check to judge.
std::string ScanDirectory(const std::string& arg);

}  // namespace talvek::cli
