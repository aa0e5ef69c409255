// TALVEK's own save file: one scan's records and protocol, to be opened again later.
//
// The file is one zstd stream (with its content checksum) of:
//   magic "TALVEK save\n", format version (varint);
//   header: fields of (tag, length, bytes), ended by tag 0; unknown tags are skipped, so fields
//     may be added without a new version (16 and 17, the host name and identity of the machine
//     the scan was made on, came after the first saves, which open without them);
//   the path tree in pre-order: per path a varint (children << 1 | has a record), its segment
//     (length and bytes, exactly as the walk stored it, separator included, any bytes), and
//     for a record its root size and its tree size as the difference to the root size plus the
//     children's tree sizes (zero in a finished scan), in the measure the scan counted; then the
//     same pair in the other measure when the header's size kinds say the records carry it;
//   the end magic "TALVEK end\n".
// Integers are LEB128 varints, signed ones zigzag-encoded. Opening rebuilds the DirList the walk
// made: the same path ids, the records in the order the walk pushed them.
#pragma once

#include "platform/machine.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "scan/dir_kinds.h"
#include "scan/dirlist.h"
#include "scan/file_tally.h"
#include "scan/walk_options.h"
#include "store/byte_source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvek::store {

constexpr uint64_t kSaveVersion = 1;
inline constexpr char kSaveMagic[] = "TALVEK save\n";

// The header's field tags, the one list both sides use. A reader skips a tag it does not know, so
// fields may be added without a new version; a tag once written keeps its meaning. Integer
// fields (up to kLastNumberTag) hold one zigzag varint; text fields their bytes.
enum HeaderTag : uint64_t {
    kTagEnd = 0,  // ends the header
    kTagSizeKinds = 1,
    kTagRoot = 2,
    kTagStart = 3,   // nanoseconds since the epoch
    kTagSorted = 4,  // the same
    kTagVolumeLabel = 5,
    kTagDiskSizeKB = 6,
    kTagDiskFreeKB = 7,
    kTagLine = 8,  // one per protocol line
    kTagTotalBytes = 9,
    kTagThreads = 10,
    kTagPathCount = 11,
    kTagRecordCount = 12,
    kTagTotalOtherBytes = 13,
    kTagOptions = 14,  // OptionBits
    kLastNumberTag = kTagOptions,
    kTagExclude = 15,  // one per pattern
    kTagMachineHost = 16,
    kTagMachineId = 17,
    kTagFiles = 32,  // the tally of files (save_files.h)
    kTagKind = 33,
    kTagKept = 34,
    kTagMains = 35,      // every directory's main kind and age (save_mains.h)
    kTagRescanned = 36,  // one per directory rescanned since the tally's walk (save_files.h)
};

// The bits of the kTagOptions field: how the scan counted.
enum OptionBits : uint32_t {
    kOptionDiskUsage = 1,
    kOptionLinksOnce = 2,
    kOptionOneFileSystem = 4,
};

// Which sizes the records carry. A reader refuses a bit it does not know, so a save whose
// counted sizes are on disk is refused by readers that would take them for apparent sizes.
enum SizeKinds : uint32_t {
    kApparentSizes = 1,  // rootsize and dirsize as the walk counted them (always)
    kDiskSizes = 2,      // a second pair per record: the other measure (rootOther, dirOther)
    kCountedOnDisk = 4,  // the counted pair is on disk (--disk-usage), the second apparent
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
    int64_t totalOtherBytes = 0;  // the total in the other measure; 0 in saves without it
    uint32_t sizeKinds = kApparentSizes;
    uint32_t threads = 0;  // walker threads of the scan; 0: unknown
    WalkOptions options;   // how the scan counted; the defaults in saves without the field
    // The machine the scan was made on (tags 16 and 17); empty in saves made before the field
    // and in ncdu exports, which name none.
    platform::Machine machine;
    // The largest files, kinds and ages (store/save_files.h); none in saves made before them.
    std::shared_ptr<FileTally> files;
    // Every directory's main kind and age by path id (scan/dir_kinds.h): of the list written,
    // or of the list read; none in saves made before them and of scans that kept none.
    std::shared_ptr<DirKinds> mains;
    // Not in the file: the file the header was read from, as the user named it (OpenScan).
    std::string file;
};

// The size kinds a save of records counted with `options` holds: both measures.
uint32_t SizeKindsFor(const WalkOptions& options);

// Writes `dirs` in walk order whatever its current sort. Returns an error text, empty on
// success; after a failed write ("write error") `out.Failure()` says why. Commit is the
// caller's.
std::string WriteSave(const SaveHeader& header, const DirList& dirs, platform::Output& out);

// The bytes start with kSaveMagic.
bool LooksLikeSave(ByteSource& in);

// Reads a whole save into `header` and `dirs` (emptied first). Returns an error text, empty on
// success; after an error `dirs` is empty.
std::string ReadSave(ByteSource& in, SaveHeader& header, DirList& dirs);

}  // namespace talvek::store
