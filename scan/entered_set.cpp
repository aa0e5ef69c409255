/*
 * Holds an exact set of directory identities, hashed per device, and a bit filter that tells
 * beforehand which identities may repeat. Both get their index from Mix. The filter is filled with
 * Add and closed with Seal; BuildRecords then asks MayRepeat before it searches or extends the
 * exact set.
 */
#include "scan/entered_set.h"

namespace talvek {

namespace {
constexpr size_t kFirstCapacity = 64;

// A full 64-bit mix: inode numbers come in runs, and the table's index is their low bits.
size_t Mix(uint64_t x) {
    // Multiplying carries bits upward only; the shifts bring high bits back down to where the
    // index is taken.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return static_cast<size_t>(x ^ (x >> 31));
}
}  // namespace

bool EnteredSet::Table::Contains(uint64_t inode) const {
    if (inode == 0) return zero;
    // A table that has recorded only inode 0 has no slots to probe.
    if (count == 0) return false;
    for (size_t i = Mix(inode) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
        if (slots[i] == inode) return true;
        if (slots[i] == 0) return false;
    }
}

void EnteredSet::Table::Insert(uint64_t inode) {
    if (inode == 0) {
        zero = true;
        return;
    }
    // At 64 slots, 48 entries fit and the next insert doubles the table (49 * 4 > 64 * 3). A
    // capacity of 0 grows at once.
    if ((count + 1) * 4 > capacity * 3) Grow();  // a probe so ends soon at an empty slot
    for (size_t i = Mix(inode) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
        if (slots[i] == inode) return;
        if (slots[i] == 0) {
            slots[i] = inode;
            ++count;
            return;
        }
    }
}

void EnteredSet::Table::Grow() {
    const size_t grown = capacity ? capacity * 2 : kFirstCapacity;
    // Allocated before anything changes, so a failure leaves the old table whole.
    auto fresh = std::make_unique<uint64_t[]>(grown);  // zeroed: every slot empty
    for (size_t j = 0; j < capacity; ++j) {
        if (slots[j] == 0) continue;
        // The mask has widened, so each inode is placed anew. They are distinct, so the first
        // empty slot will do.
        size_t i = Mix(slots[j]) & (grown - 1);
        while (fresh[i] != 0) i = (i + 1) & (grown - 1);
        fresh[i] = slots[j];
    }
    slots = std::move(fresh);
    capacity = grown;
}

bool EnteredSet::Contains(uint64_t device, uint64_t inode) const {
    if (device == 0 && inode == 0) return false;
    for (const Table& t : tables_)
        if (t.device == device) return t.Contains(inode);
    return false;
}

void EnteredSet::Insert(uint64_t device, uint64_t inode) {
    if (device == 0 && inode == 0) return;
    Table* t = nullptr;
    for (Table& each : tables_)
        if (each.device == device) t = &each;
    if (!t) {
        tables_.emplace_back();
        t = &tables_.back();
        t->device = device;
    }
    t->Insert(inode);
}

size_t EnteredSet::MemoryBytes() const {
    size_t bytes = tables_.capacity() * sizeof(Table);
    for (const Table& t : tables_) bytes += t.capacity * sizeof(uint64_t);
    return bytes;
}

RepeatFilter::RepeatFilter(size_t count) {
    // A power of two, so that `mask_` can replace a division: 100 identities need 800 bits and get
    // 1024.
    size_t bits = 64;
    while (bits < 8 * count) bits *= 2;  // eight bits an identity: a false hit in about nine
    once_.assign(bits / 64, 0);
    twice_.assign(bits / 64, 0);
    mask_ = bits - 1;
}

size_t RepeatFilter::Bit(uint64_t device, uint64_t inode) const {
    return Mix(inode ^ (device * 0x9e3779b97f4a7c15ULL)) & mask_;
}

void RepeatFilter::Add(uint64_t device, uint64_t inode) {
    const size_t bit = Bit(device, inode);
    const uint64_t m = uint64_t{1} << (bit % 64);
    // Tested before `once_` is set, or the first Add would already count as a repeat.
    if (once_[bit / 64] & m) twice_[bit / 64] |= m;
    once_[bit / 64] |= m;
}

// Swapping with an empty vector frees the memory, which clear() would keep. Add must not follow,
// as it indexes `once_`.
void RepeatFilter::Seal() { std::vector<uint64_t>().swap(once_); }

bool RepeatFilter::MayRepeat(uint64_t device, uint64_t inode) const {
    const size_t bit = Bit(device, inode);
    return (twice_[bit / 64] >> (bit % 64)) & 1;
}

size_t RepeatFilter::MemoryBytes() const {
    return (once_.capacity() + twice_.capacity()) * sizeof(uint64_t);
}

}  // namespace talvek
