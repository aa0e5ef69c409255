/*
 * Reads a save from a byte stream into a header and a DirList, checking lengths and counts against
 * limits as it goes. ReadSave takes the parts in stream order: magic, version, header, tree, end
 * mark. The header has to come first because its path count, record count and size kinds steer
 * ReadTree. ReadTree follows the pre-order paths with a stack of open directories, and Close hands
 * a record on once its children are done. The directories' kinds wait as raw bytes in Counts until
 * the path ids exist. Errors travel up as texts, and an empty one means success.
 */
#include "store/read_limits.h"
#include "store/save_files.h"
#include "store/save_format.h"
#include "store/save_mains.h"
#include "store/varint.h"

#include <chrono>
#include <cstring>

namespace talvek::store {

namespace {

constexpr char kEndMagic[] = "TALVEK end\n";
// With at most kNoPath paths the ids end at kNoPath - 1, so none collides with the mark for "no
// parent".
constexpr uint64_t kMaxIds = DirList::kNoPath;
constexpr uint64_t kMaxNumberField = 10;  // one varint

// The cast is explicit because the clock's tick may be coarser than a nanosecond; what does not
// fit a tick is cut off.
platform::TimePoint FromNanoseconds(int64_t ns) {
    return platform::TimePoint(
        std::chrono::duration_cast<platform::TimePoint::duration>(std::chrono::nanoseconds(ns)));
}

// Varints and byte strings from the decoded stream; the first failure sticks.
class Input {
  public:
    explicit Input(ByteSource& s) : s_(s) {}
    std::optional<uint64_t> Varint() {
        // Ten bytes of seven bits each cover any 64-bit value. Only what TakeVarint used is
        // skipped: a two-byte varint out of ten peeked bytes leaves 8 in `rest`, so the stream
        // moves on by 2.
        std::string_view peek = s_.Peek(10);
        std::string_view rest = peek;
        const auto v = TakeVarint(rest);
        s_.Skip(peek.size() - rest.size());
        return v;
    }
    // A length and that many bytes; a length above `max` is refused before anything is read.
    std::optional<std::string> Bytes(uint64_t max) {
        const auto n = Varint();
        if (!n) return std::nullopt;
        if (*n > max) {
            // Remembered so that callers can tell a length above its limit from a stream that
            // ended early; both return nullopt.
            overlong_ = true;
            return std::nullopt;
        }
        std::string b = s_.Take(*n);
        // Fewer bytes than asked for means the stream ended inside the string.
        if (b.size() != *n) return std::nullopt;
        return b;
    }
    // A length and that many bytes, passed over without being kept.
    bool SkipBytes() {
        const auto n = Varint();
        if (!n) return false;
        // The length of an unknown field has no limit, so it is passed over in pieces of at most
        // 64 KiB instead of being held in memory. An empty piece is the end of the stream and must
        // stop the loop, which would otherwise not advance.
        for (uint64_t left = *n; left > 0;) {
            const std::string_view piece = s_.Peek(std::min<uint64_t>(left, 64 * 1024));
            if (piece.empty()) return false;
            s_.Skip(piece.size());
            left -= piece.size();
        }
        return true;
    }
    // Some length was above what its field may hold.
    bool overlong() const { return overlong_; }

  private:
    ByteSource& s_;
    bool overlong_ = false;
};

// What the header says that SaveHeader has no place for. A count whose field is absent stays 0,
// which fits only a tree without paths or records.
struct Counts {
    uint64_t paths = 0, records = 0;
    // The directories' kinds and ages, decoded once the tree has made the path ids.
    std::optional<std::string> mains;
};

// The most bytes a header field of `tag` may hold; 0 for a field this version does not know.
uint64_t FieldBound(uint64_t tag, const Counts& counts) {
    switch (tag) {
        case kTagRoot:
            return kMaxRoot;
        case kTagVolumeLabel:
        case kTagLine:
        case kTagExclude:
            return kMaxLine;
        case kTagMachineHost:
        case kTagMachineId:
            return kMaxName;
        case kTagMains:
            // The bound grows with the path count read so far, so the path count's field has to
            // come before this one; without it the bound is that for zero paths.
            return MainsFieldBound(counts.paths);
        default:
            // The files' tags lie above kLastNumberTag, so they are asked for first; whatever is
            // still above it then gets 0 and is skipped.
            if (const uint64_t files = FilesFieldBound(tag); files != 0) return files;
            return tag <= kLastNumberTag ? kMaxNumberField : 0;
    }
}

// The header's integer fields hold one zigzag varint.
std::optional<int64_t> SignedField(const std::string& bytes) {
    std::string_view v = bytes;
    const auto u = TakeVarint(v);
    // Bytes after the varint make the field corrupt, even if the number itself decoded.
    if (!u || !v.empty()) return std::nullopt;
    return Unzigzag(*u);
}

// An integer field of the header, into its place.
void TakeNumberField(uint64_t tag, int64_t v, SaveHeader& h, Counts& counts) {
    switch (tag) {
        case kTagSizeKinds:
            h.sizeKinds = static_cast<uint32_t>(v);
            break;
        case kTagStart:
            h.start = FromNanoseconds(v);
            break;
        case kTagSorted:
            h.sorted = FromNanoseconds(v);
            break;
        case kTagDiskSizeKB:
            h.diskSizeKB = v;
            break;
        case kTagDiskFreeKB:
            h.diskFreeKB = v;
            break;
        case kTagTotalBytes:
            h.totalBytes = v;
            break;
        case kTagThreads:
            h.threads = static_cast<uint32_t>(v);
            break;
        case kTagPathCount:
            counts.paths = static_cast<uint64_t>(v);
            // A negative number becomes a huge unsigned one here, which the check against kMaxIds
            // at the end of ReadHeader refuses.
            break;
        case kTagRecordCount:
            counts.records = static_cast<uint64_t>(v);
            break;
        case kTagTotalOtherBytes:
            h.totalOtherBytes = v;
            break;
        case kTagOptions:
            h.options.diskUsage = v & kOptionDiskUsage;
            h.options.linksOnce = v & kOptionLinksOnce;
            h.options.oneFileSystem = v & kOptionOneFileSystem;
            break;
        default:
            break;
    }
}

std::string ReadHeader(Input& in, SaveHeader& h, Counts& counts) {
    h = SaveHeader{};
    // The struct's default claims apparent sizes. Cleared, a header without the size kinds field
    // fails the check after the loop instead of passing on the default.
    h.sizeKinds = 0;
    for (;;) {
        const auto tag = in.Varint();
        if (!tag) return "the header is cut short";
        if (*tag == kTagEnd) break;
        // Other tags are fields of later versions that this one may ignore.
        const uint64_t bound = FieldBound(*tag, counts);
        if (bound == 0) {
            if (!in.SkipBytes()) return "the header is cut short";
            continue;
        }
        auto bytes = in.Bytes(bound);
        if (!bytes)
            return in.overlong() ? "a header field is longer than it may be"
                                 : "the header is cut short";
        // A repeated text or number replaces the earlier one, while protocol lines and exclude
        // patterns are appended in file order.
        if (*tag == kTagRoot) {
            h.root = *bytes;
        } else if (*tag == kTagVolumeLabel) {
            h.volumeLabel = *bytes;
        } else if (*tag == kTagLine) {
            h.lines.push_back(*bytes);
        } else if (*tag == kTagExclude) {
            h.options.excludes.push_back(*bytes);
        } else if (*tag == kTagMachineHost) {
            h.machine.host = *bytes;
        } else if (*tag == kTagMachineId) {
            h.machine.id = *bytes;
        } else if (*tag == kTagMains) {
            if (counts.mains) return "the directories' kinds and ages come twice";
            // Kept undecoded: the tree follows the header, and only then is the number of paths in
            // the list known.
            counts.mains = std::move(*bytes);
        } else if (FilesFieldBound(*tag) != 0) {
            if (std::string e = TakeFilesField(*tag, *bytes, h.files); !e.empty()) return e;
        } else if (*tag <= kLastNumberTag) {
            const auto v = SignedField(*bytes);
            if (!v) return "a header field is corrupt";
            TakeNumberField(*tag, *v, h, counts);
        }
    }
    constexpr uint32_t known = kApparentSizes | kDiskSizes | kCountedOnDisk;
    // A value of 3 passes, with both measures and apparent sizes counted; 2 lacks the required bit
    // and 8 is an unknown one.
    if (!(h.sizeKinds & kApparentSizes) || (h.sizeKinds & ~known))
        return "the records carry sizes of a kind this version does not know";
    // Two fields state whether the counted sizes are on disk, and they must agree.
    if (h.options.diskUsage != bool(h.sizeKinds & kCountedOnDisk))
        return "a header field is corrupt";
    if (h.root.empty()) return "the header names no scan root";
    if (h.root.find('\0') != std::string::npos) return "the scan root holds a NUL byte";
    // A path has at most one record, so more records than paths cannot be right.
    if (counts.paths > kMaxIds || counts.records > counts.paths) return "a header field is corrupt";
    return {};
}

// One measure of a record: its root size, the tree size's difference to the parts, and the sum
// of its subdirectories' tree sizes gathered so far.
struct Measure {
    int64_t root = 0;
    // Holds a signed difference in unsigned form, so that the sum in Tree wraps where signed
    // overflow would be undefined.
    uint64_t delta = 0;
    int64_t children = 0;
    bool capped = false;

    // The tree size as the writer meant it, or nullopt when it cannot be one: a negative root, or
    // a tree smaller than the root and the subdirectories' trees together.
    std::optional<int64_t> Tree() {
        // With root 10, children 30 and delta 0 the tree is 40 and stands. A delta of -5 gives 35,
        // less than the parts' 40, and is refused.
        const int64_t parts = AddSizes(root, children, capped);
        const auto tree = static_cast<int64_t>(static_cast<uint64_t>(root) +
                                               static_cast<uint64_t>(children) + delta);
        if (root < 0 || tree < parts) return std::nullopt;
        return tree;
    }
};

// A directory whose entry is read but whose subtree is not finished. childrenLeft falls when a
// child's entry is read, not when the child closes.
struct Frame {
    DirList::PathId id;
    uint64_t childrenLeft;
    bool hasRecord;
    Measure counted, other;
};

// Why `segment` cannot be one: a root is a whole path, anything below it a name; both end with
// the separator.
const char* BadSegment(std::string_view segment, bool root) {
    if (segment.empty() || segment.back() != platform::kSeparator)
        return "a directory's name does not end with a separator";
    // Only the name goes to BadName, without its closing separator. A root may hold separators
    // inside, so it is tested for NUL bytes alone.
    if (!root) return BadName(segment.substr(0, segment.size() - 1), platform::kSeparator);
    return segment.find('\0') != std::string_view::npos ? "the scan root holds a NUL byte"
                                                        : nullptr;
}

std::optional<Measure> ReadMeasure(Input& in) {
    // The two declarators are evaluated in turn, so the root size is read before the difference,
    // as the file has them.
    const auto root = in.Varint(), delta = in.Varint();
    if (!root || !delta) return std::nullopt;
    return Measure{Unzigzag(*root), static_cast<uint64_t>(Unzigzag(*delta))};
}

// The sums a save's figures must agree with.
struct Sums {
    int64_t counted = 0, other = 0;
    bool capped = false;
};

// The record of a frame whose children are all read, given to `dirs` and to its parent.
std::string Close(Frame& f, Frame* parent, bool disk, Sums& sums, DirList& dirs) {
    // A path without a record adds nothing to the list, the sums or its parent.
    if (!f.hasRecord) return {};
    const auto tree = f.counted.Tree();
    // Without a second measure a zero stands in, so the test below rests on the counted sizes
    // alone.
    const auto treeOther = disk ? f.other.Tree() : std::optional<int64_t>(0);
    if (!tree || !treeOther)
        return f.counted.root < 0 || f.other.root < 0
                   ? "a directory's root size is negative"
                   : "a directory's tree size is smaller than its root and subdirectories";
    dirs.PushDir(f.id, f.counted.root, *tree, f.other.root, *treeOther);
    // Root sizes are summed, not tree sizes, which would count a nested directory once more for
    // each level above it.
    sums.counted = AddSizes(sums.counted, f.counted.root, sums.capped);
    sums.other = AddSizes(sums.other, f.other.root, sums.capped);
    if (parent) {
        // The parent's own Tree call needs this sum, so children must close before it: trees of 20
        // and 5 below a root size of 10 make parts of 35.
        parent->counted.children = AddSizes(parent->counted.children, *tree, sums.capped);
        parent->other.children = AddSizes(parent->other.children, *treeOther, sums.capped);
    }
    return {};
}

// Each turn of the loop either closes the top directory or reads one entry. For a root with one
// child, the root is pushed, then the child; the child closes, then the root. Depth costs heap
// memory for the stack instead of call frames.
std::string ReadTree(Input& in, const SaveHeader& h, const Counts& counts, DirList& dirs) {
    const auto roots = in.Varint();
    if (!roots) return "the records are cut short";
    // No root at all is allowed; the loop is then skipped and the header's counts must both be 0.
    if (*roots > 1) return "more than one root directory";
    uint64_t rootsLeft = *roots;
    std::vector<Frame> stack;
    const bool disk = h.sizeKinds & kDiskSizes;
    Sums sums;
    while (rootsLeft > 0 || !stack.empty()) {
        if (!stack.empty() && stack.back().childrenLeft == 0) {
            // Copied out before the pop, after which the top of the stack is this directory's
            // parent.
            Frame f = stack.back();
            stack.pop_back();
            const std::string error =
                Close(f, stack.empty() ? nullptr : &stack.back(), disk, sums, dirs);
            if (!error.empty()) return error;
            continue;
        }
        const bool root = stack.empty();
        if (root) --rootsLeft;
        const auto flags = in.Varint();
        // A name's limit leaves one byte for the separator that ends it.
        const auto segment = in.Bytes(root ? kMaxRoot : kMaxName + 1);
        // Asked before the test for missing values, since a length above its limit leaves
        // `segment` empty too and would be reported as a cut.
        if (in.overlong())
            return root ? "the scan root is longer than a system path may be"
                        : "a name longer than a file system allows";
        if (!flags || !segment) return "the records are cut short";
        if (const char* bad = BadSegment(*segment, root)) return bad;
        Frame f{};
        // Flags of 5 mean two children and a record. The count is only counted down and reserves
        // no memory, so an absurd one ends at the path limit or the end of the stream.
        f.childrenLeft = *flags >> 1;
        f.hasRecord = *flags & 1;
        if (f.hasRecord) {
            const auto counted = ReadMeasure(in);
            const auto other = disk ? ReadMeasure(in) : std::optional<Measure>(Measure{});
            if (!counted || !other) return "the records are cut short";
            f.counted = *counted;
            f.other = *other;
        }
        // Tested before AddPath, so the list does not grow past the path count in the header.
        if (dirs.PathCount() >= counts.paths || (f.hasRecord && dirs.size() >= counts.records))
            return "there are more records than the header says";
        const DirList::PathId parent = root ? DirList::kNoPath : stack.back().id;
        // The parent must be updated before the push, after which back() is the new frame.
        if (!root) --stack.back().childrenLeft;
        // Paths are added in the order the file lists them, which TakeMains relies on when it
        // gives its codes to ids from 0 up.
        f.id = dirs.AddPath(parent, *segment);
        stack.push_back(f);
    }
    if (dirs.PathCount() != counts.paths || dirs.size() != counts.records)
        return "there are fewer records than the header says";
    // The second total is compared only when the records carry the second measure.
    if (sums.counted != h.totalBytes || (disk && sums.other != h.totalOtherBytes))
        return "the total is not the sum of the directories' root sizes";
    return {};
}

}  // namespace

// Peeking leaves the magic in the stream, so ReadSave can still take it afterwards.
bool LooksLikeSave(ByteSource& in) { return in.Peek(std::strlen(kSaveMagic)) == kSaveMagic; }

std::string ReadSave(ByteSource& source, SaveHeader& header, DirList& dirs) {
    dirs.Clear();
    std::string error;
    if (source.Take(std::strlen(kSaveMagic)) != kSaveMagic) {
        error = "not a TALVEK save";
    } else if (const auto version = Input(source).Varint(); !version) {
        error = "the file is cut short";
    } else if (*version == 0) {
        error = "not a TALVEK save (format version 0)";
    } else if (*version > kSaveVersion) {
        error = "format version " + std::to_string(*version) + " (this TALVEK reads version " +
                std::to_string(kSaveVersion) + "; a newer TALVEK wrote it)";
    } else {
        Input in(source);
        Counts counts;
        error = ReadHeader(in, header, counts);
        if (error.empty()) error = ReadTree(in, header, counts, dirs);
        // The header's bytes are decoded only after a sound tree, against the number of paths it
        // really made.
        if (error.empty() && counts.mains)
            error = TakeMains(*counts.mains, dirs.PathCount(), header.mains);
        if (error.empty() && source.Take(std::strlen(kEndMagic)) != kEndMagic)
            error = "the records end without the end mark";
        // The end mark must be the last thing in the stream, so one more byte is an error.
        if (error.empty() && !source.Peek(1).empty()) error = "there are bytes after the end mark";
    }
    // A decoding failure explains any of the above best.
    if (!source.error().empty()) error = source.error();
    if (!error.empty()) {
        // No partly read list is left behind. Of the header only `mains` is dropped; other fields
        // keep what was read, or what the caller had when the magic or version already failed.
        dirs.Clear();
        header.mains.reset();
    }
    return error;
}

}  // namespace talvek::store
