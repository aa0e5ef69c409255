// The command line on POSIX: main()'s arguments are the bytes the caller passed.

#include "platform/platform.h"

namespace talvek::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace talvek::platform
