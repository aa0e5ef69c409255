// talvek-cli --browse: the terminal browser instead of rows (tui/browse.h).
#pragma once

#include "cli/options.h"

namespace talvek::cli {

int RunBrowse(const Options& o);

}  // namespace talvek::cli
