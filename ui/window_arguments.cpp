/*
 * Reads a leading --open or --diff as a request for saved scans; otherwise gathers walk options up
 * to the first other argument, the directory.
 */
#include "ui/window_arguments.h"

#include "scan/walk_arguments.h"

namespace talvek::ui {

WindowArguments ParseWindowArguments(const std::vector<std::string>& args) {
    WindowArguments w;
    if (!args.empty() && (args[0] == "--open" || args[0] == "--diff")) {
        const bool diff = args[0] == "--diff";
        // The count includes the flag itself, so --diff with two files makes three.
        if (args.size() != (diff ? 3U : 2U)) {
            w.usage = diff ? "usage: talvek --diff OLD NEW" : "usage: talvek --open FILE";
        } else {
            w.open = args.back();
            if (diff) w.compareWith = args[1];
        }
        return w;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (TakeWalkOption(args, i, w.walk, w.error)) {
            // Stops at the first bad option, leaving directory unset.
            if (!w.error.empty()) return w;
            continue;
        }
        w.directory = args[i];
        break;
    }
    return w;
}

}  // namespace talvek::ui
