/*
 * Rebuilds a scan from the save format in one forward pass over the decoded bytes. ReadSave checks
 * magic and version, then ReadHeader fills the header and the two counts, and ReadTree needs those
 * counts and the size kinds to read the paths, so the order is fixed. Both report failure as a
 * text, and the steps after a failure are skipped. A stack of frames replaces recursion in the
 * tree, and a record is pushed once its children are done.
 */
#include "store/save_format.h"
#include "store/varint.h"

#include <chrono>
#include <cstring>

namespace talvek::store {

namespace {

// Has to match the literal that WriteSave appends.
constexpr char kEndMagic[] = "TALVEK end\n";
// Bounds a length read from the file before that many bytes are asked for.
constexpr uint64_t kMaxSegment = 1 << 20;
constexpr uint64_t kMaxIds = DirList::kNoPath;

platform::TimePoint FromNanoseconds(int64_t ns) {
    return platform::TimePoint(
        std::chrono::duration_cast<platform::TimePoint::duration>(std::chrono::nanoseconds(ns)));
}

// Varints and byte strings from the decoded stream; the first failure sticks.
class Input {
  public:
    explicit Input(ByteSource& s) : s_(s) {}
    std::optional<uint64_t> Varint() {
        // Ten bytes hold the longest 64-bit varint. The value 300 is stored in two bytes, so of
        // ten peeked bytes eight remain in rest and two are skipped.
        std::string_view peek = s_.Peek(10);
        std::string_view rest = peek;
        const auto v = TakeVarint(rest);
        s_.Skip(peek.size() - rest.size());
        return v;
    }
    std::optional<std::string> Bytes(uint64_t max) {
        const auto n = Varint();
        if (!n || *n > max) return std::nullopt;
        std::string b = s_.Take(*n);
        if (b.size() != *n) return std::nullopt;
        return b;
    }

  private:
    ByteSource& s_;
};

// The header's integer fields hold one zigzag varint.
std::optional<int64_t> SignedField(const std::string& bytes) {
    std::string_view v = bytes;
    const auto u = TakeVarint(v);
    // Bytes left over after the varint mean a damaged field.
    if (!u || !v.empty()) return std::nullopt;
    return Unzigzag(*u);
}

// Both stay 0 when the header lacks their fields, and ReadTree then refuses the first path.
struct Counts {
    uint64_t paths = 0, records = 0;
};

std::string ReadHeader(Input& in, SaveHeader& h, Counts& counts) {
    h = SaveHeader{};
    // Replaces the default, so that a header without field 1 is refused below instead of passing
    // as apparent sizes.
    h.sizeKinds = 0;
    for (;;) {
        const auto tag = in.Varint();
        if (!tag) return "the header is cut short";
        if (*tag == 0) break;
        const auto bytes = in.Bytes(kMaxSegment * 16);
        if (!bytes) return "the header is cut short";
        if (*tag == 2) {
            h.root = *bytes;
        } else if (*tag == 5) {
            h.volumeLabel = *bytes;
        } else if (*tag == 8) {
            h.lines.push_back(*bytes);
        } else if (*tag == 15) {
            h.options.excludes.push_back(*bytes);
        } else if (*tag <= 14) {
            const auto v = SignedField(*bytes);
            if (!v) return "a header field is corrupt";
            switch (*tag) {
                case 1:
                    h.sizeKinds = static_cast<uint32_t>(*v);
                    break;
                case 3:
                    h.start = FromNanoseconds(*v);
                    break;
                case 4:
                    h.sorted = FromNanoseconds(*v);
                    break;
                case 6:
                    h.diskSizeKB = *v;
                    break;
                case 7:
                    h.diskFreeKB = *v;
                    break;
                case 9:
                    h.totalBytes = *v;
                    break;
                case 10:
                    h.threads = static_cast<uint32_t>(*v);
                    break;
                case 11:
                    // A negative count turns into a huge one here and fails the limit check after
                    // the loop.
                    counts.paths = static_cast<uint64_t>(*v);
                    break;
                case 12:
                    counts.records = static_cast<uint64_t>(*v);
                    break;
                case 13:
                    h.totalOtherBytes = *v;
                    break;
                case 14:
                    // A value of 5 means disk usage and one file system.
                    h.options.diskUsage = *v & 1;
                    h.options.linksOnce = *v & 2;
                    h.options.oneFileSystem = *v & 4;
                    break;
                default:
                    break;
            }
        }
        // Other tags are fields of later versions that this one may ignore.
    }
    constexpr uint32_t known = kApparentSizes | kDiskSizes | kCountedOnDisk;
    if (!(h.sizeKinds & kApparentSizes) || (h.sizeKinds & ~known))
        return "the records carry sizes of a kind this version does not know";
    // The counted measure is stated twice, in field 1 and in the lowest bit of field 14, and the
    // two must agree.
    if (h.options.diskUsage != bool(h.sizeKinds & kCountedOnDisk))
        return "a header field is corrupt";
    if (h.root.empty()) return "the header names no scan root";
    // Ids run from 0 to paths - 1 and must stay below kNoPath, which stands for no parent.
    if (counts.paths > kMaxIds || counts.records > counts.paths) return "a header field is corrupt";
    return {};
}

struct Frame {
    DirList::PathId id;
    uint64_t childrenLeft;
    bool hasRecord;
    int64_t rootsize;
    uint64_t delta;
    uint64_t childSum = 0;
    int64_t rootOther = 0;  // the same in the other measure
    uint64_t deltaOther = 0;
    uint64_t childOtherSum = 0;
};

std::string ReadTree(Input& in, const SaveHeader& h, const Counts& counts, DirList& dirs) {
    const auto roots = in.Varint();
    if (!roots) return "the records are cut short";
    uint64_t rootsLeft = *roots;
    std::vector<Frame> stack;
    const bool disk = h.sizeKinds & kDiskSizes;
    while (rootsLeft > 0 || !stack.empty()) {
        if (!stack.empty() && stack.back().childrenLeft == 0) {
            const Frame f = stack.back();
            stack.pop_back();
            // Undoes PutSizes: a root size of 100, children of 50 and a stored difference of 0
            // give 150. Unsigned sums wrap, so values that overflowed in the writer come back
            // exactly.
            const uint64_t dirsize = static_cast<uint64_t>(f.rootsize) + f.childSum + f.delta;
            const uint64_t dirOther =
                static_cast<uint64_t>(f.rootOther) + f.childOtherSum + f.deltaOther;
            // A path without a record passes nothing up, just as the writer leaves such children
            // out of its sums.
            if (f.hasRecord) {
                dirs.PushDir(f.id, f.rootsize, static_cast<int64_t>(dirsize), f.rootOther,
                             disk ? static_cast<int64_t>(dirOther) : 0);
                if (!stack.empty()) {
                    stack.back().childSum += dirsize;
                    stack.back().childOtherSum += dirOther;
                }
            }
            continue;
        }
        if (stack.empty()) --rootsLeft;
        const auto flags = in.Varint();
        const auto segment = in.Bytes(kMaxSegment);
        if (!flags || !segment) return "the records are cut short";
        Frame f{};
        f.childrenLeft = *flags >> 1;
        f.hasRecord = *flags & 1;
        if (f.hasRecord) {
            // The two are initialised from left to right, which is their order in the file.
            const auto root = in.Varint(), delta = in.Varint();
            if (!root || !delta) return "the records are cut short";
            f.rootsize = Unzigzag(*root);
            f.delta = static_cast<uint64_t>(Unzigzag(*delta));
            if (disk) {
                const auto rootOther = in.Varint(), deltaOther = in.Varint();
                if (!rootOther || !deltaOther) return "the records are cut short";
                f.rootOther = Unzigzag(*rootOther);
                f.deltaOther = static_cast<uint64_t>(Unzigzag(*deltaOther));
            }
        }
        // Checked before AddPath, so a wrong child count cannot grow the paths past the header's
        // figure. Records are pushed later, when their subtree ends, so the comparison after the
        // loop is the one that settles both counts.
        if (dirs.PathCount() >= counts.paths || (f.hasRecord && dirs.size() >= counts.records))
            return "there are more records than the header says";
        const DirList::PathId parent = stack.empty() ? DirList::kNoPath : stack.back().id;
        // Must come before the push, after which back() is the new child.
        if (!stack.empty()) --stack.back().childrenLeft;
        f.id = dirs.AddPath(parent, *segment);
        stack.push_back(f);
    }
    if (dirs.PathCount() != counts.paths || dirs.size() != counts.records)
        return "there are fewer records than the header says";
    return {};
}

}  // namespace

// A source shorter than the magic compares unequal. Nothing is consumed, so ReadSave can take the
// same bytes again.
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
        if (error.empty() && source.Take(std::strlen(kEndMagic)) != kEndMagic)
            error = "the records end without the end mark";
        // This peek also makes the source look past the end mark before its error is asked for.
        if (error.empty() && !source.Peek(1).empty()) error = "there are bytes after the end mark";
    }
    // A decoding failure explains any of the above best.
    if (!source.error().empty()) error = source.error();
    if (!error.empty()) dirs.Clear();
    return error;
}

}  // namespace talvek::store
