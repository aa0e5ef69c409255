// The window's command line: walk options first, then the directory; or `--open FILE`, a saved
// scan shown instead of a walk, or `--diff OLD NEW`, NEW shown as compared with OLD.
//
// No Qt here (QApplication has already taken its own options out of argv). The first argument
// that is no walk option is the directory, in its raw bytes; whatever follows it is ignored, as
// any argument after the first always was.
#pragma once

#include "scan/walk_options.h"

#include <optional>
#include <string>
#include <vector>

namespace talvek::ui {

struct WindowArguments {
    WalkOptions walk;
    std::optional<std::string> directory;
    std::string error;  // a usage error, for standard error
    // A saved scan to show (NEW with --diff) and the one to compare it with.
    std::optional<std::string> open, compareWith;
    std::string usage;  // the usage line of --open or --diff given the wrong number of files
};

WindowArguments ParseWindowArguments(const std::vector<std::string>& args);

}  // namespace talvek::ui
