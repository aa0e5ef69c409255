// File lists that other tools write, read as a scan: the directories are those of the paths,
// each directory's root size the bytes of the files listed directly in it.
//
// Formats (plain, gzip or zstd, as every opened file):
//   Lines:   "SIZE<TAB>PATH" a line (find -printf '%s\t%p\n', lfs find, policy engines,
//            rclone lsf --format sp --separator '\t'); a path cannot hold a line break.
//   Records: the same ended by NUL bytes instead (find -printf '%s\t%p\0'): any byte but NUL.
//   Inventory: the object-store inventory CSV, columns bucket, key, size, last-modified (more
//            may follow), with or without a header line, fields quoted or not; keys are
//            URL-encoded ("%2C", "+" for a blank). Directories are the key prefixes up to each
//            "/", under "s3://BUCKET/"; a key ending in "/" is a directory marker of zero bytes.
// A path ending in the separator names a directory (its size, -1 as rclone writes it or any
// other, is not counted). The list's top is the deepest directory holding every path; a list
// names directories only through its files, so a list should hold files only (find -type f):
// a directory listed as an entry counts as a file of its size.
//
// The list streams: memory follows the directories, never the files (DirList's records and
// paths, and store/tree_builder.h's per-directory bytes while the tree is built).
//
// Errors are values: the first bad line is refused with its number, and nothing is shown.
#pragma once

#include "scan/dirlist.h"
#include "store/byte_source.h"
#include "store/save_format.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvek::store {

enum class ListFormat { Lines, Records, Inventory };

// "lines", "nul" (also "records"), "csv" (also "inventory"); nullopt for another name.
std::optional<ListFormat> ListFormatNamed(std::string_view name);

// What the first bytes say, when they look like one of the formats.
std::optional<ListFormat> SniffFileList(ByteSource& in);

// Reads the whole list into `header` and `dirs` (emptied first). Returns an error text, empty
// on success; after an error `dirs` is empty.
std::string ReadFileList(ByteSource& in, ListFormat format, SaveHeader& header, DirList& dirs);

}  // namespace talvek::store
