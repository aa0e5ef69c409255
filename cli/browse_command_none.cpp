// Builds without the terminal browser: --browse is refused at run time.
#include "cli/browse_command.h"

#include "platform/platform.h"

namespace talvek::cli {

int RunBrowse(const Options&) {
    platform::WriteErr("talvek-cli: --browse is not available in this build\n");
    return 2;
}

}  // namespace talvek::cli
