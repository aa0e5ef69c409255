// Starting a helper program from an argument vector, detached from this process.
//
// The helper is a grandchild of a short-lived watcher process, in a session of its own: when
// this process (a Qt window with threads) ends or is interrupted the helper lives on, and it is
// never a zombie of ours. Only async-signal-safe calls run between fork and exec; everything
// they use is prepared before the fork.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvek::platform::posix {

// `name` as execution would find it: itself when it holds a '/', else the first executable
// regular file of that name in a PATH directory (an empty entry means the current directory).
// Empty when there is none.
std::string FindProgram(std::string_view name);

struct LaunchRequest {
    std::vector<std::string> argv;  // argv[0] is looked up with FindProgram
    std::string dir;                // working directory; empty keeps this process's
    bool quiet = false;             // its standard output goes to /dev/null
};

enum class LaunchWait {
    Start,  // until the program runs
    Exit,   // until it ends, or `limit` has passed
};

// `idle`, when given, runs about every 10 ms while Launch waits (a window serves its events
// there, so a slow helper does not freeze it).
//
// 0 when the program started (Start) or ended with status 0 or was still running after `limit`
// (Exit). Otherwise ENOENT when the program is not found, the errno of a failed fork, chdir or
// exec, or (Exit) the program's exit status, 128 + the signal number when a signal ended it.
int Launch(const LaunchRequest& request, LaunchWait wait,
           std::chrono::milliseconds limit = std::chrono::seconds(20),
           const std::function<void()>& idle = {});

}  // namespace talvek::platform::posix
