// Clear and Delete with the way their paths are resolved chosen by the caller (shell.h's
// functions resolve with Resolve::Kernel); the tests run both ways.
#pragma once

#include "platform/posix/beneath.h"

#include <string>

namespace talvek::platform::posix {

int DeleteFilesIn(const std::string& root, const std::string& dir, Resolve how);
int RemoveEmptyDirectory(const std::string& root, const std::string& dir, Resolve how);

// The directory that holds `item` (below `root`, as for Clear), opened with O_PATH, and the
// item's name in it. EXDEV when `item` does not lead below the root, EINVAL when it is the root
// itself or either path holds a NUL byte; ENOTDIR for a link on the way.
int OpenItemParent(const std::string& root, const std::string& item, Resolve how, Fd& parent,
                   std::string& name);

}  // namespace talvek::platform::posix
