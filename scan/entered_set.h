// The directories a walk has entered, by identity (device, inode), so that a directory reached
// under a second name (a bind mount, or a name swapped while its parent was listed) is entered
// once only.
//
// An open-addressing table of bare identities: 16 bytes a slot and no allocation per directory,
// for the walks keep one entry per directory of the tree. The identity (0, 0) means "unknown"
// (a platform that gives none): it is never recorded, so such directories are always entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace talvek {

class EnteredSet {
  public:
    // True for an identity recorded before.
    bool Contains(uint64_t device, uint64_t inode) const;
    // Records an identity; may throw std::bad_alloc when the table grows.
    void Insert(uint64_t device, uint64_t inode);
    size_t MemoryBytes() const { return capacity_ * sizeof(Key); }

  private:
    struct Key {
        uint64_t device;
        uint64_t inode;
    };
    size_t Home(uint64_t device, uint64_t inode) const;
    void Grow();

    std::unique_ptr<Key[]> keys_;
    size_t capacity_ = 0;  // 0 or a power of two
    size_t count_ = 0;
};

}  // namespace talvek
