// Move to Trash and its undo with the way the item's directory is resolved chosen by the caller
// (platform/trash.h's functions resolve with Resolve::Kernel); the tests run both ways.
#pragma once

#include "platform/posix/beneath.h"
#include "platform/trash.h"

#include <cstdint>
#include <string>

namespace talvek::platform::posix {

TrashResult MoveToTrash(const std::string& root, const std::string& path, Resolve how);
TrashResult RestoreFromTrash(const TrashTicket& ticket, Resolve how);

// The bytes on disk below `dir` and of `dir` itself, each hard-linked file once (as du -B1
// counts them): what directorysizes records.
int64_t DiskBytesBelow(const std::string& dir);

}  // namespace talvek::platform::posix
