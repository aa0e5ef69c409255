// The largest files, kinds and ages of a scan in TALVEK's save: header fields of their own tags,
// which readers before them skip as fields of a later version (the format's version stays).
//
//   tag 32, once, first: the scan's start (seconds), the kept count, whether the files' times
//     are known (1) or not (0, an export without them), then per age class, youngest first,
//     files, bytes and other bytes;
//   tag 33 per kind: the kind (length and bytes), files, bytes, other bytes;
//   tag 34 per kept file: size, other size, modification time (seconds), the path (length and
//     bytes);
//   tag 36 per directory rescanned since the walk (FileTally::RescannedDirs), its path: kinds
//     and ages are as of the walk (a reader before the tag takes them as current).
// Integers are zigzag varints. Their size is fixed by the kept count and the kinds, not by the
// tree: a save's budget per directory stays.
#pragma once

#include "scan/file_tally.h"
#include "store/save_format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace talvek::store {

inline constexpr uint64_t kFilesTag = kTagFiles;  // HeaderTag (save_format.h)
inline constexpr uint64_t kKindTag = kTagKind;
inline constexpr uint64_t kKeptTag = kTagKept;
inline constexpr uint64_t kRescannedTag = kTagRescanned;

// Appends the fields of `files` to a header being written.
void PutFiles(std::string& out, const FileTally& files);

// The most bytes a field of these tags may hold; 0 for another tag.
uint64_t FilesFieldBound(uint64_t tag);

// Takes one field of these tags into `files` (made by the first). Returns an error text, empty
// when the field is sound.
std::string TakeFilesField(uint64_t tag, std::string_view bytes, std::shared_ptr<FileTally>& files);

}  // namespace talvek::store
