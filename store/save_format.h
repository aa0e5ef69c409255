// TALVEK's own save file: one scan's records and protocol, to be opened again later.
//
// The file is one zstd stream (with its content checksum) of:
//   magic "TALVEK save\n", format version (varint);
//   header: fields of (tag, length, bytes), ended by tag 0; unknown tags are skipped, so fields
//     may be added without a new version;
//   the path tree in pre-order: per path a varint (children << 1 | has a record), its segment
//     (length and bytes, exactly as the walk stored it, separator included, any bytes), and
//     for a record its root size and its tree size as the difference to the root size plus the
//     children's tree sizes (zero in a finished scan); then the same pair for the on-disk sizes
//     when the header says the scan recorded them;
//   the end magic "TALVEK end\n".
// Integers are LEB128 varints, signed ones zigzag-encoded. Opening rebuilds the DirList the walk
// made: the same path ids, the records in the order the walk pushed them.
#pragma once

#include "platform/platform.h"
#include "scan/dirlist.h"
#include "store/byte_source.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace talvek::store {

constexpr uint64_t kSaveVersion = 1;
inline constexpr char kSaveMagic[] = "TALVEK save\n";

// Which sizes the records carry.
enum SizeKinds : uint32_t {
    kApparentSizes = 1,  // rootsize and dirsize as the walk measured them
    kDiskSizes = 2,      // on-disk sizes as well (room for the accounting options)
};

struct SaveHeader {
    std::string root;  // the scan root, ending with its separator
    std::optional<platform::TimePoint> start;
    platform::TimePoint sorted{};  // when the list refresh logged its end
    std::string volumeLabel;
    int64_t diskSizeKB = -1;  // -1: unknown
    int64_t diskFreeKB = -1;
    std::vector<std::string> lines;  // the protocol up to the total, before the refresh's line
    int64_t totalBytes = 0;
    uint32_t sizeKinds = kApparentSizes;
    uint32_t threads = 0;  // walker threads of the scan; 0: unknown
};

// Writes `dirs` in walk order whatever its current sort. Returns an error text, empty on
// success. `out` stays open.
std::string WriteSave(const SaveHeader& header, const DirList& dirs, std::FILE* out);

// The bytes start with kSaveMagic.
bool LooksLikeSave(ByteSource& in);

// Reads a whole save into `header` and `dirs` (emptied first). Returns an error text, empty on
// success; after an error `dirs` is empty.
std::string ReadSave(ByteSource& in, SaveHeader& header, DirList& dirs);

}  // namespace talvek::store
