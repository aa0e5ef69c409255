#include "store/save_files.h"
#include "store/save_format.h"
#include "store/save_mains.h"
#include "store/varint.h"

#include <zstd.h>

#include <chrono>
#include <memory>
#include <utility>

namespace talvek::store {

namespace {

constexpr size_t kFlushAt = 256 * 1024;
constexpr uint32_t kNoRecord = UINT32_MAX;

int64_t Nanoseconds(platform::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Compresses what is appended to buffer() into `out`, one zstd frame with a checksum.
class ZstdWriter {
  public:
    explicit ZstdWriter(platform::Output& out)
        : out_(out), cctx_(ZSTD_createCCtx(), ZSTD_freeCCtx) {
        ZSTD_CCtx_setParameter(cctx_.get(), ZSTD_c_compressionLevel, 9);
        ZSTD_CCtx_setParameter(cctx_.get(), ZSTD_c_checksumFlag, 1);
        chunk_.resize(ZSTD_CStreamOutSize());
    }
    std::string& buffer() { return raw_; }
    // False once a write failed: nothing more would reach the output.
    bool MaybeFlush() {
        if (raw_.size() >= kFlushAt) Compress(ZSTD_e_continue);
        return error_.empty();
    }
    std::string Finish() {
        if (error_.empty()) Compress(ZSTD_e_end);
        return error_;
    }

  private:
    void Compress(ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{raw_.data(), raw_.size(), 0};
        size_t left = 0;
        do {
            ZSTD_outBuffer o{chunk_.data(), chunk_.size(), 0};
            left = ZSTD_compressStream2(cctx_.get(), &o, &in, mode);
            if (ZSTD_isError(left)) {
                error_ = std::string("zstd: ") + ZSTD_getErrorName(left);
                return;
            }
            if (error_.empty() && out_.Write({chunk_.data(), o.pos}) != 0) {
                error_ = "write error";
                return;
            }
        } while (mode == ZSTD_e_end ? left != 0 : in.pos < in.size);
        raw_.clear();
    }

    platform::Output& out_;
    std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> cctx_;
    std::string raw_, chunk_;
    std::string error_;
};

void PutField(std::string& out, uint64_t tag, std::string_view bytes) {
    PutVarint(out, tag);
    PutBytes(out, bytes);
}

// The length in front lets a reader skip a tag it does not know. Field 13 with the value 2 becomes
// the bytes 13, 1, 4: tag, length, zigzag of 2.
void PutSignedField(std::string& out, uint64_t tag, int64_t v) {
    std::string b;
    PutSigned(b, v);
    PutField(out, tag, b);
}

void PutHeader(std::string& out, const SaveHeader& h, const DirList& dirs, size_t paths,
               std::span<const uint32_t> order) {
    out.append(kSaveMagic);
    PutVarint(out, kSaveVersion);
    PutSignedField(out, kTagSizeKinds, h.sizeKinds);
    PutField(out, kTagRoot, h.root);
    if (h.start) PutSignedField(out, kTagStart, Nanoseconds(*h.start));
    PutSignedField(out, kTagSorted, Nanoseconds(h.sorted));
    PutField(out, kTagVolumeLabel, h.volumeLabel);
    PutSignedField(out, kTagDiskSizeKB, h.diskSizeKB);
    PutSignedField(out, kTagDiskFreeKB, h.diskFreeKB);
    for (const std::string& line : h.lines) PutField(out, kTagLine, line);
    PutSignedField(out, kTagTotalBytes, h.totalBytes);
    PutSignedField(out, kTagThreads, h.threads);
    PutSignedField(out, kTagPathCount, static_cast<int64_t>(paths));
    PutSignedField(out, kTagRecordCount, static_cast<int64_t>(dirs.size()));
    PutSignedField(out, kTagTotalOtherBytes, h.totalOtherBytes);
    const WalkOptions& o = h.options;
    uint32_t bits = 0;
    if (o.diskUsage) bits |= kOptionDiskUsage;
    if (o.linksOnce) bits |= kOptionLinksOnce;
    if (o.oneFileSystem) bits |= kOptionOneFileSystem;
    PutSignedField(out, kTagOptions, bits);
    for (const std::string& pattern : o.excludes) PutField(out, kTagExclude, pattern);
    if (!h.machine.host.empty()) PutField(out, kTagMachineHost, h.machine.host);
    if (!h.machine.id.empty()) PutField(out, kTagMachineId, h.machine.id);
    if (h.files) PutFiles(out, *h.files);
    if (h.mains) PutMains(out, *h.mains, order);
    PutVarint(out, 0);
}

// A record's root size and its tree size less the root size and its children's tree sizes.
void PutSizes(std::string& buf, std::span<const DirList::Slot> slots,
              const std::vector<uint32_t>& recordOf, std::span<const uint32_t> kids, uint32_t rec,
              int64_t DirList::Slot::*root, int64_t DirList::Slot::*tree) {
    // Summed in unsigned arithmetic, which wraps on overflow. For a tree of 150 with 100 of its
    // own and a child of 50, the two numbers written are 100 and 0.
    uint64_t sum = static_cast<uint64_t>(slots[rec].*root);
    for (uint32_t k : kids)
        if (recordOf[k] != kNoRecord) sum += static_cast<uint64_t>(slots[recordOf[k]].*tree);
    PutSigned(buf, slots[rec].*root);
    PutSigned(buf, static_cast<int64_t>(static_cast<uint64_t>(slots[rec].*tree) - sum));
}

}  // namespace

uint32_t SizeKindsFor(const WalkOptions& options) {
    return kApparentSizes | kDiskSizes | (options.diskUsage ? uint32_t{kCountedOnDisk} : 0u);
}

namespace {

// The paths of a list as a tree: each one's children as one block (ids ascending: listing
// order), the roots' block last, and each path's record.
struct PathTree {
    std::vector<uint32_t> first, children, recordOf;
    std::vector<uint32_t> roots;  // the tops written
    size_t paths = 0;             // the paths below them, themselves included

    std::span<const uint32_t> ChildrenOf(size_t parent) const {
        return {children.data() + first[parent], first[parent + 1] - first[parent]};
    }
    std::span<const uint32_t> Roots() const { return roots; }

    // Visits the paths in pre-order, while `visit(id, children)` returns true.
    template <class Visit>
    void PreOrder(Visit&& visit) const {
        const auto roots = Roots();
        // The stack holds the children still to visit, last on top.
        std::vector<uint32_t> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            const uint32_t id = stack.back();
            stack.pop_back();
            const auto kids = ChildrenOf(id);
            if (!visit(id, kids)) return;
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
    }
};

// The paths and records below `top`.
std::pair<size_t, size_t> Below(const PathTree& t, uint32_t top) {
    size_t paths = 0, records = 0;
    std::vector<uint32_t> stack = {top};
    while (!stack.empty()) {
        const uint32_t id = stack.back();
        stack.pop_back();
        ++paths;
        records += t.recordOf[id] != kNoRecord ? 1 : 0;
        const auto kids = t.ChildrenOf(id);
        stack.insert(stack.end(), kids.begin(), kids.end());
    }
    return {paths, records};
}

// The tops to write: a rescan of the scan root makes its path anew, and the old one, left
// without records, is no top of the scan (a reader takes one). Lists of one top, or whose tops
// all hold records, are written whole.
void ChooseRoots(PathTree& t) {
    const auto all = t.ChildrenOf(t.recordOf.size());
    t.roots.assign(all.begin(), all.end());
    t.paths = t.recordOf.size();
    if (t.roots.size() < 2) return;
    std::vector<uint32_t> kept;
    size_t paths = 0;
    for (const uint32_t top : t.roots) {
        const auto [below, records] = Below(t, top);
        if (records == 0) continue;
        kept.push_back(top);
        paths += below;
    }
    if (kept.empty()) return;
    t.roots = std::move(kept);
    t.paths = paths;
}

// The tree of `dirs`; an error text when two records name one path.
std::string MakeTree(const DirList& dirs, PathTree& t) {
    const size_t n = dirs.PathCount();
    t.first.assign(n + 2, 0);
    t.children.resize(n);
    for (size_t id = 0; id < n; ++id) {
        const DirList::PathId p = dirs.Parent(static_cast<DirList::PathId>(id));
        ++t.first[(p == DirList::kNoPath ? n : p) + 1];
    }
    for (size_t i = 1; i < t.first.size(); ++i) t.first[i] += t.first[i - 1];
    {
        std::vector<uint32_t> fill(t.first.begin(), t.first.end() - 1);
        for (size_t id = 0; id < n; ++id) {
            const DirList::PathId p = dirs.Parent(static_cast<DirList::PathId>(id));
            t.children[fill[p == DirList::kNoPath ? n : p]++] = static_cast<uint32_t>(id);
        }
    }
    t.recordOf.assign(n, kNoRecord);
    const auto slots = dirs.slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].path >= n || t.recordOf[slots[i].path] != kNoRecord)
            return "the list holds two records for one path";
        t.recordOf[slots[i].path] = static_cast<uint32_t>(i);
    }
    ChooseRoots(t);
    return {};
}

}  // namespace

std::string WriteSave(const SaveHeader& header, const DirList& dirs, platform::Output& out) {
    PathTree tree;
    if (std::string error = MakeTree(dirs, tree); !error.empty()) return error;
    // The mains go in the header, before the tree, in the order the tree lists its paths.
    std::vector<uint32_t> order;
    if (header.mains) {
        order.reserve(tree.paths);
        tree.PreOrder([&order](uint32_t id, std::span<const uint32_t>) {
            order.push_back(id);
            return true;
        });
    }
    ZstdWriter w(out);
    std::string& buf = w.buffer();
    PutHeader(buf, header, dirs, tree.paths, order);
    order = {};
    const auto slots = dirs.slots();
    PutVarint(buf, tree.Roots().size());
    tree.PreOrder([&](uint32_t id, std::span<const uint32_t> kids) {
        const uint32_t rec = tree.recordOf[id];
        PutVarint(buf, (uint64_t{kids.size()} << 1) | (rec != kNoRecord ? 1 : 0));
        PutBytes(buf, dirs.Segment(id));
        if (rec != kNoRecord) {
            PutSizes(buf, slots, tree.recordOf, kids, rec, &DirList::Slot::rootsize,
                     &DirList::Slot::dirsize);
            if (header.sizeKinds & kDiskSizes)
                PutSizes(buf, slots, tree.recordOf, kids, rec, &DirList::Slot::rootOther,
                         &DirList::Slot::dirOther);
        }
        return w.MaybeFlush();
    });
    buf.append("TALVEK end\n");
    return w.Finish();
}

}  // namespace talvek::store
