// The texts a front end shows around saved scans: the file name it suggests for a save or an
// export, and the title naming a shown file and when its scan was made.
//
// Called on the front end's thread (the local date is read through the C library's shared
// buffer); each is linear in the root's length.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvek::store {

// The root's last name, a dash and the scan's local date, then `extension`:
// "/usr/" started on 22 December 2026 gives "usr-2026-12-22.tvk". The file system's root is
// "root"; a scan without a start time (an export that names none) takes the date of `now`.
std::string SuggestedSaveName(const std::string& root, std::optional<platform::TimePoint> start,
                              platform::TimePoint now, std::string_view extension);

// "FILE, scanned DATE TIME" (the date as the protocol writes it), or the file alone when its
// scan names no start time.
std::string ShownFileTitle(const std::string& file, std::optional<platform::TimePoint> start);

}  // namespace talvek::store
