// Builds without saved scans: --split and --merge are refused at run time.
#include "cli/cluster_commands.h"

#include "platform/platform.h"

namespace talvek::cli {

int RunSplit(const Options&) {
    platform::WriteErr("talvek-cli: --split is not available in this build\n");
    return 2;
}

int RunMerge(const Options&) {
    platform::WriteErr("talvek-cli: --merge is not available in this build\n");
    return 2;
}

}  // namespace talvek::cli
