// Clear and Delete with the way their paths are resolved chosen by the caller (shell.h's
// functions resolve with Resolve::Kernel); the tests run both ways.
#pragma once

#include "platform/posix/beneath.h"

#include <string>

namespace talvek::platform::posix {

int DeleteFilesIn(const std::string& root, const std::string& dir, Resolve how);
int RemoveEmptyDirectory(const std::string& root, const std::string& dir, Resolve how);

}  // namespace talvek::platform::posix
