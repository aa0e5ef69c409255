// talvek-cli --browse: a full-screen terminal browser of a walk, a saved scan or two compared.
#pragma once

#include "scan/scan_run.h"

#include <string>

namespace talvek::tui {

struct BrowseRequest {
    enum class Kind { Walk, Open, Diff };
    Kind kind = Kind::Walk;
    std::string directory;  // Walk: the scan root as the command line makes it
    RunOptions run;         // Walk: threads and how sizes are counted
    std::string open;       // Open: the saved scan
    std::string diffOld, diffNew;
    bool si = false;  // sizes in powers of 1,000
};

// Exit status: 0 after q, 1 when the walk logged error lines (written to standard error once
// the terminal is restored), 2 for a usage error (standard output not a terminal, no drive,
// a saved scan that cannot be read), 128 + the signal for SIGINT, SIGTERM or SIGHUP.
int Browse(const BrowseRequest& request);

}  // namespace talvek::tui
