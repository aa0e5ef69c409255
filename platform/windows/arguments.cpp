// The command line on Windows, read as UTF-16 and split by the system's own rules, so that no
// character of a path is lost to the ANSI code page main() was given.

#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

namespace talvek::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(windows::ToUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace talvek::platform
