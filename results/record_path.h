// The record of a directory named by its full path, for the actions that know a directory only
// by its path (the row menu's, the map's) and hand it to the engine by path id.
#pragma once

#include "scan/dirlist.h"

#include <string_view>

namespace talvek {

// The path id of the record whose full path is `path` (bytes as the walk stored them, ending
// with the separator); kNoPath when no record has it. Linear in the records, comparing each
// record's path from its last segment up, without making its text.
DirList::PathId RecordPathId(const DirList& dirs, std::string_view path);

// Whether the full path of `id` is `path`: segment by segment from the end, so that most paths
// differ at their last name without their text being made.
bool PathIs(const DirList& dirs, DirList::PathId id, std::string_view path);

}  // namespace talvek
