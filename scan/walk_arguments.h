// The walk options as both front ends take them on their command lines.
#pragma once

#include "scan/walk_options.h"

#include <string>
#include <vector>

namespace talvek {

// When args[i] is a walk option (--disk-usage, --links-once, -x/--one-file-system,
// --exclude PATTERN), adds it to `options`, moves `i` to its last argument and returns true; a
// usage error (a missing pattern, an empty one or one of separators alone) sets `error` as well.
// False for any other argument.
bool TakeWalkOption(const std::vector<std::string>& args, size_t& i, WalkOptions& options,
                    std::string& error);

// Their lines for a --help text.
extern const char kWalkOptionsHelp[];

}  // namespace talvek
