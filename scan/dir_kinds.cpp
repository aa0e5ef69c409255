/*
 * Turns the files met during a walk into one main kind and one main age class per directory. Kind
 * names get numbers from a shared table, and files pile up as entries on a stack that nested
 * directories share. Closing a directory sums its part of the stack and cuts it off, so the
 * innermost one must be closed first. Results noted by node address are merged by Index into one
 * sorted array with a bucket table; until Index has run, looking up a node finds nothing.
 */
#include "scan/dir_kinds.h"

#include <algorithm>
#include <bit>

namespace talvek {

uint16_t DirKinds::Number(std::string_view kind) {
    const std::lock_guard lock(mutex_);
    if (const auto it = numbers_.find(kind); it != numbers_.end()) return it->second;
    // Real numbers run from 0 to 65,533, so none can equal kOtherKinds or kNoKindNumber. A kind
    // refused here is not put in the table.
    if (names_.size() >= kMostKindNumbers) return kOtherKinds;
    const auto number = static_cast<uint16_t>(names_.size());
    names_.push_back(std::make_unique<std::string>(kind));
    numbers_.emplace(std::string(kind), number);
    return number;
}

std::string_view DirKinds::Name(uint16_t number) const {
    if (number == kOtherKinds) return kOtherKindsName;
    if (number >= names_.size()) return {};
    return *names_[number];
}

void DirKinds::Set(DirList::PathId path, OwnMain main) {
    if (path >= kinds_.size()) {
        // Path ids come nearly in order: grow by half at least, as a vector would.
        const size_t size = std::max<size_t>(path + 1, kinds_.size() + kinds_.size() / 2);
        // Ids skipped over by the growth read as not set: with 1,000 entries, path 1,000 makes
        // room for 1,500. Both arrays keep the same length, as Of checks the path against kinds_
        // alone.
        kinds_.resize(size, kNoKindNumber);
        ages_.resize(size, kNoAge);
    }
    kinds_[path] = main.kind;
    ages_[path] = main.age;
}

void DirKinds::Resize(size_t paths) {
    kinds_.resize(paths, kNoKindNumber);
    ages_.resize(paths, kNoAge);
    kinds_.shrink_to_fit();
    ages_.shrink_to_fit();
}

size_t DirKinds::MemoryBytes() const {
    size_t bytes = kinds_.capacity() * sizeof(uint16_t) + ages_.capacity();
    for (const auto& name : names_) bytes += sizeof(std::string) + 2 * name->capacity() + 48;
    return bytes;
}

uint16_t KindGather::NumberOf(std::string_view kind) {
    key_.assign(kind);
    if (const auto it = local_.find(key_); it != local_.end()) return it->second;
    const uint16_t number = table_.Number(kind);
    const auto [it, added] = local_.emplace(key_, number);
    // The pointer to the key stays valid when the map rehashes. kOtherKinds is left out: it stands
    // for many names, and its slot would stretch the vector to 65,535 pointers.
    if (number != kOtherKinds) {
        if (localNames_.size() <= number) localNames_.resize(number + 1, nullptr);
        localNames_[number] = &it->first;
    }
    return number;
}

void KindGather::File(std::string_view name, int64_t bytes, AgeClass age) {
    std::array<char, kMostKindBytes> buffer;
    Add(NumberOf(KindOf(name, buffer)), static_cast<uint8_t>(age), bytes);
}

// Without the floor test, a subdirectory's first file could be merged into the last entry of the
// directory above, and its bytes would go to the wrong directory.
void KindGather::Add(uint16_t kind, uint8_t age, int64_t bytes) {
    // Files of one kind and age often come together: one entry for the run.
    if (entries_.size() > floor_ && entries_.back().kind == kind && entries_.back().age == age) {
        entries_.back().bytes = FileCount::Held(entries_.back().bytes, bytes);
        return;
    }
    entries_.push_back({bytes, kind, age});
}

// Ties are settled by name because numbers depend on which walker met a kind first. kOtherKinds
// has no slot in localNames_ and compares as "(other)".
bool KindGather::Before(uint16_t a, uint16_t b) const {
    const auto name = [this](uint16_t n) -> std::string_view {
        if (n < localNames_.size() && localNames_[n] != nullptr) return *localNames_[n];
        return kOtherKindsName;
    };
    return name(a) < name(b);
}

// Runs of 60 bytes of jpg, 100 of txt and 60 of jpg make three entries; summed by kind, jpg has
// 120 and wins although txt has the largest single entry.
OwnMain KindGather::MainSince(size_t mark) {
    if (mark >= entries_.size()) {
        entries_.resize(mark);
        floor_ = mark;
        return {};
    }
    std::array<int64_t, kAgeClasses> ages{};
    std::array<bool, kAgeClasses> seen{};
    for (size_t i = mark; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.kind >= byKind_.size()) byKind_.resize(static_cast<size_t>(e.kind) + 1, -1);
        // -1 means not yet met, which keeps a kind whose files are all empty apart from one that
        // has no files here.
        if (byKind_[e.kind] < 0) {
            byKind_[e.kind] = 0;
            touched_.push_back(e.kind);
        }
        byKind_[e.kind] = FileCount::Held(byKind_[e.kind], e.bytes);
        if (e.age < kAgeClasses) {
            ages[e.age] = FileCount::Held(ages[e.age], e.bytes);
            seen[e.age] = true;
        }
    }
    OwnMain main;
    int64_t most = -1;
    for (const uint16_t k : touched_) {
        const int64_t b = byKind_[k];
        if (b > most || (b == most && Before(k, main.kind))) {
            most = b;
            main.kind = k;
        }
        // Putting back just the slots used makes the cost follow the kinds of this directory, not
        // the size of the table.
        byKind_[k] = -1;
    }
    touched_.clear();
    most = -1;
    for (size_t a = 0; a < kAgeClasses; ++a) {
        // Only classes that have files: a directory of empty files has a main age still.
        if (seen[a] && ages[a] > most) {
            most = ages[a];
            main.age = static_cast<uint8_t>(a);
        }
    }
    entries_.resize(mark);
    // The directory above starts a new entry with its next file; its own mark lies no higher than
    // this one, so its sum still takes in its earlier entries.
    floor_ = mark;
    return main;
}

size_t KindGather::MemoryBytes() const {
    return entries_.capacity() * sizeof(Entry) + byKind_.capacity() * sizeof(int64_t) +
           touched_.capacity() * sizeof(uint16_t) + local_.size() * 64 +
           localNames_.capacity() * sizeof(void*);
}

void NodeMains::NewBlock() {
    // Blocks from 256 notes to 16,384: a worker that reads few directories holds little.
    const size_t size = std::min<size_t>(size_t{256} << std::min<size_t>(blocks_.size(), 6), 16384);
    blocks_.push_back({std::make_unique_for_overwrite<Noted[]>(size), size});
    used_ = 0;
}

size_t NodeMains::Count() const {
    size_t count = used_;
    for (size_t i = 0; i + 1 < blocks_.size(); ++i) count += blocks_[i].size;
    return count;
}

void NodeMains::Index(std::vector<NodeMains*> workers) {
    size_t count = 0;
    for (const NodeMains* w : workers) count += w->Count();
    sorted_.clear();
    sorted_.reserve(count);
    for (NodeMains* w : workers) {
        for (size_t i = 0; i < w->blocks_.size(); ++i) {
            const size_t n = i + 1 < w->blocks_.size() ? w->blocks_[i].size : w->used_;
            sorted_.insert(sorted_.end(), w->blocks_[i].notes.get(), w->blocks_[i].notes.get() + n);
            w->blocks_[i].notes.reset();
        }
        std::vector<Block>().swap(w->blocks_);
        w->used_ = 0;
    }
    std::sort(sorted_.begin(), sorted_.end(),
              [](const Noted& a, const Noted& b) { return a.node < b.node; });
    bucket_.clear();
    if (sorted_.empty()) return;
    // About one bucket for every 8 notes, over the addresses' range.
    low_ = sorted_.front().node;
    const uintptr_t span = sorted_.back().node - low_;
    const size_t buckets = std::bit_ceil(std::max<size_t>(count / 8, 1));
    shift_ = 0;
    while ((span >> shift_) >= buckets) ++shift_;
    // The extra slot lets Of read the end of the last bucket as bucket_[b + 1]. For 80 notes over
    // a span of 40,959, 16 buckets are asked for, the shift becomes 12 and the table has 11 slots.
    bucket_.assign((span >> shift_) + 2, 0);
    size_t at = 0;
    for (size_t b = 0; b < bucket_.size(); ++b) {
        const uintptr_t from = low_ + (static_cast<uintptr_t>(b) << shift_);
        while (at < sorted_.size() && sorted_[at].node < from) ++at;
        bucket_[b] = static_cast<uint32_t>(at);
    }
}

OwnMain NodeMains::Of(const void* node) const {
    const auto key = reinterpret_cast<uintptr_t>(node);
    if (bucket_.empty() || key < low_) return {};
    const size_t b = (key - low_) >> shift_;
    // Too far above the highest noted address: bucket_[b + 1] would not exist.
    if (b + 1 >= bucket_.size()) return {};
    const auto first = sorted_.begin() + bucket_[b], last = sorted_.begin() + bucket_[b + 1];
    const auto it =
        std::lower_bound(first, last, key, [](const Noted& n, uintptr_t k) { return n.node < k; });
    return it != last && it->node == key ? it->main : OwnMain{};
}

size_t NodeMains::MemoryBytes() const {
    size_t bytes = sorted_.capacity() * sizeof(Noted) + bucket_.capacity() * sizeof(uint32_t) +
                   blocks_.capacity() * sizeof(Block);
    for (const Block& b : blocks_) bytes += b.notes ? b.size * sizeof(Noted) : 0;
    return bytes;
}

}  // namespace talvek
