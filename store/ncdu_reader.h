// The JSON export that ncdu and gdu write (`ncdu -o`, `gdu -o`), read as a scan.
//
// Format 1.2, as ncdu 1.18 writes it, parsed by RapidJSON's SAX reader in iterative mode (no
// recursion however deep the tree) without UTF-8 validation, so names keep their bytes (ncdu
// writes them raw). A directory's record is made at the end of its array, so the records come
// in the walk's order. Each entry's `dsize` is the records' second measure (on disk), so an
// export compares with a `--disk-usage` save. Entries marked excluded "otherfs" or "kernfs"
// become empty directories, as the walk records a mount it does not enter. What an export
// lacks is made as ScanRun makes it: the timestamp's date, an empty "Volume ID:", no disk
// lines, "Error: (read error) PATH" for a directory marked `read_error` (no code is kept), and
// the timestamp as both start and end.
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
// `files` false leaves `header.files` empty: the largest files, kinds and ages are not kept
// (a reader that wants only the directories spares a tally of every file).
std::string ReadNcduExport(ByteSource& in, SaveHeader& header, DirList& dirs, bool files = true);

}  // namespace talvek::store
