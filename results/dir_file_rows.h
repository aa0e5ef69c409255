// The rows of the Files tab: one directory's own files (scan/dir_files.h), with the texts of
// their cells and the orders a view sorts them by.
//
// A listing of a large directory holds hundreds of thousands of files, so the rows are the
// listing itself (fixed-size entries, one string of names) and a cell's text is written when it
// is shown (FileCell). The files come from a listing of the disk, or, for a scan opened from a
// save, from its kept largest files that lie directly in the directory (KeptFilesIn: a save
// holds no others, and KeptFilesNote says so). Sizes are in the measure the scan counted.
#pragma once

#include "scan/dir_files.h"
#include "scan/file_tally.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvek {

enum class FileColumn { Name, Size, Modified, Kind };
inline constexpr int kFileColumns = 4;

// Name as it is, size in human units, `date` of the mtime, the kind.
std::string FileCell(const DirFiles& list, const DirFile& file, FileColumn column,
                     const std::function<std::string(int64_t)>& date);

// By a column, ties by name and then size; Size descending is the listing's own order
// (larger first, equal sizes by name), ascending its exact reverse.
void SortFiles(DirFiles& list, FileColumn column, bool descending);

// Appends a file to `list` (its kind from its name), at the end.
void AddFile(DirFiles& list, std::string_view name, int64_t size, int64_t other, int64_t mtime);

// The kept files of `tally` directly in `dir` (a directory's path as the records write it,
// ending with `separator`), in the listing's order.
DirFiles KeptFilesIn(const FileTally& tally, std::string_view dir, char separator);

// What the Files tab says above the kept files of a save: that the save holds only its
// `kept` largest files, and how many of them lie in the directory.
std::string KeptFilesNote(size_t kept, size_t here);

// What the Files tab says above a listing of `dir` from the disk: why it holds nothing or not
// every file (an error, another file system, exclusions, links counted elsewhere); empty when
// there is nothing to say.
std::string ListingNote(const DirFiles& list, std::string_view dir);

}  // namespace talvek
