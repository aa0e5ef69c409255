// Writing to a descriptor so that a stop signal ends it at once (console.cpp).
#pragma once

#include <string_view>

namespace talvek::platform::posix {

// Writes all of `bytes` to `fd`: 0, or the system's error code of the write that failed. With
// `stopOnSignal` no write begins once a stop signal came (StopOnInterrupt), and a wait on a pipe,
// socket or terminal that takes no bytes ends when one comes, on whichever thread it is
// delivered: then kInterrupted. Such a descriptor gets writes of at most PIPE_BUF bytes, each
// begun only when it can take them, so that no write blocks with the signals held off. With
// `wholeLines` every system write ends at a line end where a line fits in one.
int WriteFd(int fd, std::string_view bytes, bool stopOnSignal, bool wholeLines = false);

}  // namespace talvek::platform::posix
