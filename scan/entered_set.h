// The directories a walk has entered, by identity (device, inode), so that a directory reached
// under a second name (a bind mount, or a name swapped while its parent was listed) is entered
// once only.
//
// One open-addressing table of bare inode numbers per device (a walk meets few devices): 8 bytes
// a slot, at most three quarters full, and no allocation per directory, for the walks keep one
// entry per directory of the tree. The identity (0, 0) means "unknown" (a platform that gives
// none): it is never recorded, so such directories are always entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace talvek {

class EnteredSet {
  public:
    // True for an identity recorded before.
    bool Contains(uint64_t device, uint64_t inode) const;
    // Records an identity; may throw std::bad_alloc when a table grows.
    void Insert(uint64_t device, uint64_t inode);
    size_t MemoryBytes() const;

  private:
    // The inodes of one device; inode 0 (no real file has it) marks an empty slot, and is kept
    // aside when recorded.
    struct Table {
        uint64_t device = 0;
        std::unique_ptr<uint64_t[]> slots;
        size_t capacity = 0;  // 0 or a power of two
        size_t count = 0;
        bool zero = false;
        bool Contains(uint64_t inode) const;
        void Insert(uint64_t inode);
        void Grow();
    };
    std::vector<Table> tables_;
};

// Which identities of a known set may occur more than once in it, so that an EnteredSet need
// hold only those: most directories are met once, and an identity met once can never be found
// "entered before". Every identity is added in a first pass (two bits a slot at most, for about a
// byte a directory); then Seal() drops what only that pass needed. False hits (about one in nine)
// cost an exact entry each, never a wrong answer: a true repeat always passes.
class RepeatFilter {
  public:
    // Room for about `count` identities; may throw std::bad_alloc.
    explicit RepeatFilter(size_t count);
    void Add(uint64_t device, uint64_t inode);
    void Seal();
    // False only for an identity added at most once (or never).
    bool MayRepeat(uint64_t device, uint64_t inode) const;
    size_t MemoryBytes() const;

  private:
    size_t Bit(uint64_t device, uint64_t inode) const;
    std::vector<uint64_t> once_;   // dropped by Seal
    std::vector<uint64_t> twice_;  // as many bits as `once_`
    size_t mask_ = 0;
};

}  // namespace talvek
