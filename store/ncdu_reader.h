// The JSON export that ncdu and gdu write (`ncdu -o`, `gdu -o`), read as a scan.
#pragma once

#include "scan/dirlist.h"
#include "store/byte_source.h"
#include "store/save_format.h"

#include <string>

namespace talvek::store {

// The bytes begin, after blanks, with a JSON array.
bool LooksLikeNcduExport(ByteSource& in);

// Reads a whole export into `header` and `dirs` (emptied first): one record per directory, its
// root size the apparent sizes of the other entries in it, each hard link counted. Returns an
// error text, empty on success; after an error `dirs` is empty.
std::string ReadNcduExport(ByteSource& in, SaveHeader& header, DirList& dirs);

}  // namespace talvek::store
