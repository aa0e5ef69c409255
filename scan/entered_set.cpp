#include "scan/entered_set.h"

namespace talvek {

namespace {
constexpr size_t kFirstCapacity = 64;

// A full 64-bit mix: inode numbers come in runs, and the table's index is their low bits.
uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool Unknown(uint64_t device, uint64_t inode) { return device == 0 && inode == 0; }
}  // namespace

size_t EnteredSet::Home(uint64_t device, uint64_t inode) const {
    return static_cast<size_t>(Mix(inode ^ Mix(device))) & (capacity_ - 1);
}

bool EnteredSet::Contains(uint64_t device, uint64_t inode) const {
    if (count_ == 0 || Unknown(device, inode)) return false;
    for (size_t i = Home(device, inode);; i = (i + 1) & (capacity_ - 1)) {
        const Key& k = keys_[i];
        if (k.device == device && k.inode == inode) return true;
        if (Unknown(k.device, k.inode)) return false;
    }
}

void EnteredSet::Insert(uint64_t device, uint64_t inode) {
    if (Unknown(device, inode)) return;
    // At most 3/4 full, so that a probe ends soon at an empty slot.
    if ((count_ + 1) * 4 > capacity_ * 3) Grow();
    for (size_t i = Home(device, inode);; i = (i + 1) & (capacity_ - 1)) {
        Key& k = keys_[i];
        if (k.device == device && k.inode == inode) return;
        if (Unknown(k.device, k.inode)) {
            k = {device, inode};
            ++count_;
            return;
        }
    }
}

void EnteredSet::Grow() {
    const size_t capacity = capacity_ ? capacity_ * 2 : kFirstCapacity;
    auto keys = std::make_unique<Key[]>(capacity);  // zeroed: every slot empty
    std::swap(keys, keys_);
    const size_t old = capacity_;
    capacity_ = capacity;
    for (size_t j = 0; j < old; ++j) {
        const Key& k = keys[j];
        if (Unknown(k.device, k.inode)) continue;
        size_t i = Home(k.device, k.inode);
        while (!Unknown(keys_[i].device, keys_[i].inode)) i = (i + 1) & (capacity_ - 1);
        keys_[i] = k;
    }
}

}  // namespace talvek
