// The text Copy All puts on the clipboard.
#pragma once

#include <string>
#include <vector>

namespace talvek {

// Every row's bytes followed by CR LF, the last row too; empty for no rows. Bytes that are not
// UTF-8 stay as they are.
std::string CopyAllText(const std::vector<std::string>& rows);

}  // namespace talvek
