// talvek-cli --trash PATH...: each item to the trash of its own file system.
#pragma once

#include <string>
#include <vector>

namespace talvek::cli {

// Exit status 0 when every item was moved, else 1 after one line on standard error for each
// item that was not (its path and why).
int RunTrash(const std::vector<std::string>& paths);

}  // namespace talvek::cli
