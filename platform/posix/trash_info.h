// The files of a freedesktop.org trash directory besides the trashed items themselves: the info
// file of each item and the directorysizes cache.
//
// info/<name>.trashinfo:
//     [Trash Info]
//     Path=<the item's old path, percent-encoded>
//     DeletionDate=<local time, YYYY-MM-DDThh:mm:ss>
// directorysizes: one line per trashed directory, "<bytes on disk> <the info file's mtime in
// seconds> <name, percent-encoded>"; rewritten whole into a temporary file that replaces it.
#pragma once

#include "platform/posix/beneath.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace talvek::platform::posix {

// Bytes other than ASCII letters, digits, "-_.~" and '/' as %XX (upper case hex).
std::string PercentEncode(std::string_view bytes);
std::string PercentDecode(std::string_view text);

std::string DeletionDate(time_t when);

// Makes info/<name>.trashinfo in the open directory `info` for the first name, from `wanted` on
// ("wanted", "wanted.2", "wanted.3", ...), that neither info/ (O_EXCL) nor `files` holds; the
// name is cut to fit the file system's limit. Its contents are written and synced. Returns 0 and
// the name, or an errno value.
int MakeInfoFile(int info, int files, std::string_view wanted, std::string_view encodedPath,
                 std::string& name);

// Sets (bytes >= 0) or removes (bytes < 0) the line of `name` in the directorysizes of the open
// trash directory `trash`, taking the mtime from info/<name>.trashinfo.
int UpdateDirectorySizes(int trash, int info, std::string_view name, int64_t bytes);

}  // namespace talvek::platform::posix
