#include "scan/file_tally.h"

#include <algorithm>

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

void LargestFiles::Pushed() { std::push_heap(heap_.begin(), heap_.end(), Before); }

void LargestFiles::Replace(int64_t size, int64_t other, int64_t mtime, std::string* path) {
    std::pop_heap(heap_.begin(), heap_.end(), Before);
    KeptFile& f = heap_.back();
    f.size = size;
    f.other = other;
    f.mtime = mtime;
    f.path.swap(*path);  // both keep their buffers: no allocation once the set is full
    Pushed();
}

void LargestFiles::Offer(const KeptFile& f) {
    Offer(f.size, f.other, f.mtime, [&f](std::string& out) { out.append(f.path); });
}

void LargestFiles::Merge(const LargestFiles& other) {
    for (const KeptFile& f : other.heap_) Offer(f);
    turnedAway_ = turnedAway_ || other.turnedAway_;
}

void SharedLargest::Offer(int64_t size, int64_t other, int64_t mtime, const std::string& path) {
    std::lock_guard lock(mutex_);
    largest_.Offer(size, other, mtime, [&path](std::string& out) { out.append(path); });
    if (largest_.size() == largest_.keep() && largest_.keep() > 0)
        floor_.store(largest_.Smallest().size, std::memory_order_relaxed);
}

// Every file at or before the smallest kept one is kept (of the whole walk, when nothing was
// turned away). Outside `dir` that still holds after its files go; the fresh walk's largest
// hold every one of its files that may count. So the merge is exact down to that edge, and
// what comes after it is left out: files outside `dir` there were never kept.
void LargestFiles::Rescanned(std::string_view dir, const LargestFiles& fresh) {
    const bool whole = Whole();
    if (!whole && heap_.empty()) return;  // no edge: nothing is known to be among the largest
    KeptFile edge;
    if (!whole) edge = heap_.front();
    std::erase_if(heap_, [dir](const KeptFile& f) { return f.path.starts_with(dir); });
    std::make_heap(heap_.begin(), heap_.end(), Before);
    for (const KeptFile& f : fresh.heap_)
        if (whole || !Before(edge, f)) Offer(f);
    // Not whole before: files may be left out after the edge still.
    turnedAway_ = turnedAway_ || fresh.turnedAway_ || !whole;
}

std::vector<KeptFile> LargestFiles::Sorted() const {
    std::vector<KeptFile> out(heap_);
    std::sort(out.begin(), out.end(), Before);
    return out;
}

size_t LargestFiles::MemoryBytes() const {
    size_t bytes = heap_.capacity() * sizeof(KeptFile) + scratch_.capacity();
    for (const KeptFile& f : heap_)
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
    size_t bytes = sizeof(*this) + largest_.MemoryBytes() + kinds_.bucket_count() * sizeof(void*) +
                   kinds_.size() * kNode;
    for (const auto& entry : kinds_)
        if (entry.first.capacity() > 15) bytes += entry.first.capacity() + 1;
    return bytes;
}

}  // namespace talvek
