#include "scan/file_tally.h"

#include <algorithm>
#include <cstring>

namespace talvek {

std::string_view KindOf(std::string_view name, std::array<char, kMostKindBytes>& buffer) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return kNoKind;
    const size_t length = name.size() - dot;  // the dot included
    if (length < 2 || length > kMostKindBytes) return kNoKind;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[dot + i];
        buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return {buffer.data(), length};
}

AgeClass AgeOf(int64_t mtime, int64_t start) {
    constexpr int64_t kDay = 86'400;
    if (mtime > start) return AgeClass::Future;
    // mtime <= start: the difference may still leave the range for times near its ends.
    const uint64_t age = static_cast<uint64_t>(start) - static_cast<uint64_t>(mtime);
    if (age < kDay) return AgeClass::Day;
    if (age < 7 * kDay) return AgeClass::Week;
    if (age < 30 * kDay) return AgeClass::Month;
    if (age < 365 * kDay) return AgeClass::Year;
    if (age < 2 * 365 * kDay) return AgeClass::TwoYears;
    if (age < 5 * 365 * kDay) return AgeClass::FiveYears;
    return AgeClass::Older;
}

std::string_view AgeLabel(AgeClass age) {
    switch (age) {
        case AgeClass::Day:
            return "< 1 day";
        case AgeClass::Week:
            return "< 1 week";
        case AgeClass::Month:
            return "< 1 month";
        case AgeClass::Year:
            return "< 1 year";
        case AgeClass::TwoYears:
            return "< 2 years";
        case AgeClass::FiveYears:
            return "< 5 years";
        case AgeClass::Older:
            return "> 5 years";
        case AgeClass::Future:
            return "future";
    }
    return "";
}

Offered ComparePath(std::string_view dir, std::string_view name, std::string_view path) {
    const size_t common = std::min(dir.size(), path.size());
    const int c = common == 0 ? 0 : std::memcmp(dir.data(), path.data(), common);
    if (c != 0) return c < 0 ? Offered::Kept : Offered::DirAfter;
    if (path.size() < dir.size()) return Offered::DirAfter;  // every path below dir is longer
    return name < path.substr(dir.size()) ? Offered::Kept : Offered::After;
}

namespace {

// `dir` followed by `name` into `path`, whose buffer is kept when it fits without holding more
// than twice the bytes (no allocation once the set is full and its paths alike).
void SetPath(std::string& path, std::string_view dir, std::string_view name) {
    const size_t length = dir.size() + name.size();
    if (path.capacity() < length || path.capacity() / 2 > length + 16) {
        std::string fresh;
        fresh.reserve(length);
        path.swap(fresh);
    }
    path.assign(dir).append(name);
}

// The bytes `a` and `b` begin with alike, counted a block at a time.
size_t SharedBytes(std::string_view a, std::string_view b) {
    constexpr size_t kBlock = 64;
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

Offered LargestFiles::Offer(int64_t size, int64_t other, int64_t mtime, std::string_view dir,
                            std::string_view name) {
    uint32_t slot;
    if (order_.size() == keep_) {
        turnedAway_ = true;
        if (keep_ == 0 || size < Smallest().size) return Offered::After;
        if (size == Smallest().size) {
            const Offered o = ComparePath(dir, name, Smallest().path);
            if (o != Offered::Kept) return o;
        }
        slot = order_.back();
        order_.pop_back();
    } else {
        slot = static_cast<uint32_t>(files_.size());
        files_.emplace_back();
    }
    KeptFile& f = files_[slot];
    f.size = size;
    f.other = other;
    f.mtime = mtime;
    SetPath(f.path, dir, name);
    order_.insert(order_.begin() + static_cast<ptrdiff_t>(Position(size, f.path)), slot);
    return Offered::Kept;
}

// Strings in order that share `k` bytes with `path` at both ends of a range share at least `k`
// with every string between: each comparison starts there. The ends are compared first, so that
// a file placed first or last (a chain of directories whose files come in order) costs one.
size_t LargestFiles::Position(int64_t size, std::string_view path) const {
    // Whether kept file `i` comes before the new one; `shared`: the bytes their paths share,
    // when of the new one's size (0 else), at least `from`.
    auto before = [&](size_t i, size_t from, size_t& shared) {
        const KeptFile& f = files_[order_[i]];
        shared = 0;
        if (f.size != size) return f.size > size;
        const std::string_view p = f.path;
        shared = from + SharedBytes(path.substr(from), p.substr(from));
        if (shared == path.size()) return false;  // the same, or the new one a prefix of it
        return shared == p.size() ||
               static_cast<unsigned char>(p[shared]) < static_cast<unsigned char>(path[shared]);
    };
    if (order_.empty()) return 0;
    size_t lo = 0, hi = order_.size() - 1, loShared = 0, hiShared = 0;
    if (!before(lo, 0, loShared)) return 0;
    if (before(hi, 0, hiShared)) return order_.size();
    // Now order_[lo] comes before, order_[hi] does not: the place is in (lo, hi].
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        size_t shared;
        if (before(mid, std::min(loShared, hiShared), shared)) {
            lo = mid;
            loShared = shared;
        } else {
            hi = mid;
            hiShared = shared;
        }
    }
    return hi;
}

void LargestFiles::Offer(const KeptFile& f) { Offer(f.size, f.other, f.mtime, f.path, {}); }

void LargestFiles::Merge(const LargestFiles& other) {
    for (const uint32_t i : other.order_) Offer(other.files_[i]);
    turnedAway_ = turnedAway_ || other.turnedAway_;
}

Offered SharedLargest::Offer(int64_t size, int64_t other, int64_t mtime, std::string_view dir,
                             std::string_view name) {
    std::lock_guard lock(mutex_);
    const Offered o = largest_.Offer(size, other, mtime, dir, name);
    if (largest_.size() == largest_.keep() && largest_.keep() > 0)
        floor_.store(largest_.Smallest().size, std::memory_order_relaxed);
    return o;
}

// Every file at or before the smallest kept one is kept (of the whole walk, when nothing was
// turned away). Outside `dir` that still holds after its files go; the fresh walk's largest
// hold every one of its files that may count. So the merge is exact down to that edge, and
// what comes after it is left out: files outside `dir` there were never kept.
void LargestFiles::Rescanned(std::string_view dir, const LargestFiles& fresh) {
    const bool whole = Whole();
    if (!whole && order_.empty()) return;  // no edge: nothing is known to be among the largest
    KeptFile edge;
    if (!whole) edge = Smallest();
    std::vector<KeptFile> outside;
    outside.reserve(keep_);
    for (const uint32_t i : order_)
        if (!files_[i].path.starts_with(dir)) outside.push_back(std::move(files_[i]));
    files_ = std::move(outside);
    order_.resize(files_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;  // already in order
    for (const uint32_t i : fresh.order_)
        if (whole || !Before(edge, fresh.files_[i])) Offer(fresh.files_[i]);
    // Not whole before: files may be left out after the edge still.
    turnedAway_ = turnedAway_ || fresh.turnedAway_ || !whole;
}

std::vector<KeptFile> LargestFiles::Sorted() const {
    std::vector<KeptFile> out;
    out.reserve(order_.size());
    for (const uint32_t i : order_) out.push_back(files_[i]);
    return out;
}

size_t LargestFiles::MemoryBytes() const {
    size_t bytes = files_.capacity() * sizeof(KeptFile) + order_.capacity() * sizeof(uint32_t) +
                   scratch_.capacity();
    for (const KeptFile& f : files_)
        if (f.path.capacity() > 15) bytes += f.path.capacity() + 1;  // beyond the short buffer
    return bytes;
}

void FileTally::CountKind(std::string_view name, int64_t size, int64_t other) {
    std::array<char, kMostKindBytes> buffer;
    const std::string_view kind = KindOf(name, buffer);
    auto it = kinds_.find(kind);
    if (it == kinds_.end()) it = kinds_.emplace(std::string(kind), FileCount{}).first;
    it->second.Add(size, other);
}

void FileTally::SetKind(std::string_view kind, const FileCount& c) {
    kinds_[std::string(kind)] = c;
}

void FileTally::Merge(const FileTally& other) {
    for (size_t i = 0; i < kAgeClasses; ++i) ages_[i].Add(other.ages_[i]);
    timesKnown_ = timesKnown_ && other.timesKnown_;
    for (const auto& [kind, count] : other.kinds_) kinds_[kind].Add(count);
    largest_.Merge(other.largest_);
}

void FileTally::Rescanned(std::string_view dir, const FileTally& fresh) {
    largest_.Rescanned(dir, fresh.largest_);
    for (const std::string& d : rescanned_)
        if (dir.starts_with(d)) return;  // already within one rescanned
    std::erase_if(rescanned_, [dir](const std::string& d) { return d.starts_with(dir); });
    rescanned_.emplace_back(dir);
}

std::vector<KindCount> FileTally::Kinds() const {
    std::vector<KindCount> out;
    out.reserve(kinds_.size());
    for (const auto& [kind, count] : kinds_) out.push_back({kind, count});
    std::sort(out.begin(), out.end(), [](const KindCount& a, const KindCount& b) {
        if (a.count.bytes != b.count.bytes) return a.count.bytes > b.count.bytes;
        return a.kind < b.kind;
    });
    return out;
}

FileCount FileTally::Total() const {
    FileCount total;
    for (const FileCount& c : ages_) total.Add(c);
    return total;
}

size_t FileTally::MemoryBytes() const {
    // A node of the table: its link, the key and the count, and the cached hash.
    constexpr size_t kNode = sizeof(void*) + sizeof(std::string) + sizeof(FileCount) + 8;
    size_t bytes = sizeof(*this) + largest_.MemoryBytes() + dirs_.MemoryBytes() +
                   kinds_.bucket_count() * sizeof(void*) + kinds_.size() * kNode;
    for (const auto& entry : kinds_)
        if (entry.first.capacity() > 15) bytes += entry.first.capacity() + 1;
    return bytes;
}

}  // namespace talvek
