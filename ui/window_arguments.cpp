/*
 * Reads options from the front until one argument is not an option; a usage error ends parsing
 * early, with the directory unset.
 */
#include "ui/window_arguments.h"

#include "scan/walk_arguments.h"

namespace talvek::ui {

WindowArguments ParseWindowArguments(const std::vector<std::string>& args) {
    WindowArguments w;
    for (size_t i = 0; i < args.size(); ++i) {
        if (TakeWalkOption(args, i, w.walk, w.error)) {
            if (!w.error.empty()) return w;
            continue;
        }
        w.directory = args[i];
        break;
    }
    return w;
}

}  // namespace talvek::ui
