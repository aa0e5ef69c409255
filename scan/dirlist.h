// One record per directory of a scan, and the list that holds them.
//
// DirList behaves as a chain whose front is the record added last: PushDir adds in front, PopDir
// takes the front, and readers go from the front to the oldest record. Positions below count
// from the front (0 = front).
//
// Storage is lean because a scan may hold millions of records: a record is a 40-byte slot (two
// sizes in the measure the scan counted, the same two in the other measure, and a path id); a path
// is a chain of segments (a parent path id and the segment's bytes in one arena), so a directory's
// path costs its own name, not its full path. Sorting moves slots only; paths never move. Path ids
// stay valid until the list becomes empty.
//
// Threads: not thread-safe; one owner at a time (the window thread, or the walk it waits for).
#pragma once

#include "scan/pod_buffer.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvek {

// The working record: filled by the walk before PushDir, and by PopDir.
struct dirlist {
    std::string path;  // full path, ending with the separator
    int64_t rootsize = 0;
    int64_t dirsize = 0;
    int64_t rootOther = 0;  // the two sizes in the other measure (see DirList::Slot)
    int64_t dirOther = 0;
};

class DirList {
  public:
    using PathId = uint32_t;
    static constexpr PathId kNoPath = UINT32_MAX;

    // rootsize and dirsize are in the measure the scan counted (ScanState::Options.diskUsage:
    // allocated bytes, else apparent bytes); the *Other pair is the same directory in the other
    // measure, so that a view may show either without a rescan.
    struct Slot {
        int64_t rootsize;
        int64_t dirsize;
        int64_t rootOther;
        int64_t dirOther;
        PathId path;
    };

    // A path: `parent`'s path followed by `segment` (which carries its own trailing separator).
    // kNoPath as parent makes `segment` a whole path.
    PathId AddPath(PathId parent, std::string_view segment);

    // Makes `id` a path of its own, with no parent, whose whole path is `whole` (normally the
    // full path it had): a tree built from paths below a common root that was not known at the
    // start takes its top this way. The paths above stay, naming no record.
    void MakeTop(PathId id, std::string_view whole);

    // Adds a copy of `r` in front; `r` is neither changed nor kept.
    void PushDir(const dirlist& r);
    // Adds a record for a path made with AddPath.
    void PushDir(PathId path, int64_t rootsize, int64_t dirsize, int64_t rootOther = 0,
                 int64_t dirOther = 0);
    // Clears `r`, then, unless the list is empty, moves the front record into it.
    void PopDir(dirlist& r);
    // Makes the list empty (START does this before a walk).
    void Clear();
    // Makes room for `records` more records and paths with `pathBytes` more segment bytes (growing
    // to twice the capacity at least, as the pushes would), so that pushes within it cannot fail
    // for memory.
    void Reserve(size_t records, size_t pathBytes);

    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }

    const Slot& at(size_t pos) const { return slots_[slots_.size() - 1 - pos]; }
    std::string path(size_t pos) const;
    // Appends the full path of `id` to `out`.
    void AppendPath(PathId id, std::string& out) const;

    // The path nodes: ids run from 0 to PathCount() - 1, and a parent's id is always below its
    // children's (AddPath names an existing parent).
    size_t PathCount() const { return paths_.size(); }
    PathId Parent(PathId id) const { return paths_[id].parent; }
    std::string_view Segment(PathId id) const {
        return std::string_view(arena_.data() + paths_[id].offset, paths_[id].length);
    }
    // Where the node of `id` is held, for prefetching; not read.
    const void* NodeAddress(PathId id) const { return paths_.data() + id; }

    // Replaces the slots (oldest first) with `slots`, whose paths must exist; paths stay.
    void ReplaceSlots(const std::vector<Slot>& slots) { slots_.assign(slots); }

    // The slots oldest first (the reverse of front order), for sorting in place.
    std::span<Slot> slots() { return slots_; }
    std::span<const Slot> slots() const { return slots_; }

    // Bytes held, for the memory figures.
    size_t MemoryBytes() const;
    // Bytes in use: room reserved but not yet written costs no memory pages yet.
    size_t UsedBytes() const;

  private:
    struct PathNode {
        PathId parent;
        uint32_t length;
        uint64_t offset;
    };
    // Grown by realloc, not by copying (scan/pod_buffer.h): the sequential walk pushes one record
    // at a time, and a copy at each doubling would hold the old and the new array at once.
    PodBuffer<Slot> slots_;
    PodBuffer<PathNode> paths_;
    PodBuffer<char> arena_;
};

// Part of the record's contract that the walk relies on.
static_assert(sizeof(DirList::Slot) == 40);

}  // namespace talvek
