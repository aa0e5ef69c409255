// The protocol of a scan read from another tool's file (an ncdu export, a file list), which
// keeps none of its own.
#pragma once

#include "platform/platform.h"
#include "store/save_format.h"

#include <string>
#include <vector>

namespace talvek::store {

// Sets `header`'s start and end to `t` and its lines to those a scan of header.root would have
// written from what the file knows: the date, no volume label, no disk figures, the root, then
// `errors`, the time stamp (no elapsed time), `notes`, and the total of header.totalBytes.
void ImportProtocol(SaveHeader& header, platform::TimePoint t, std::vector<std::string> errors,
                    const std::vector<std::string>& notes = {});

}  // namespace talvek::store
