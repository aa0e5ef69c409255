/*
 * Finds a directory that is its own ancestor without climbing the parent chain for each one.
 * Marking sets two hashed bits in a filter shared by the whole process, and OnPath compares
 * ancestors only when both bits are set. A directory must be marked before its subdirectories are
 * checked, or a loop is missed.
 */
#include "platform/posix/seen_dirs.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace talvek::platform::posix {

namespace {

class SeenFilter {
  public:
    void Mark(uint64_t device, uint64_t inode) {
        const uint64_t h = Mix(device * 0x9e3779b97f4a7c15ULL ^ inode);
        // Both positions come from one hash, its low 24 bits and bits 32 to 55; position 130 is
        // bit 2 of word 2.
        for (const uint64_t bit : {h & (kBits - 1), (h >> 32) & (kBits - 1)}) {
            const uint64_t mask = uint64_t{1} << (bit % 64);
            // Looking first spares a contended atomic write when the bit is already set.
            if ((words_[bit / 64].load(std::memory_order_relaxed) & mask) == 0)
                words_[bit / 64].fetch_or(mask, std::memory_order_relaxed);
        }
        if (!used_.load(std::memory_order_relaxed)) used_.store(true, std::memory_order_relaxed);
    }
    bool MaySee(uint64_t device, uint64_t inode) const {
        const uint64_t h = Mix(device * 0x9e3779b97f4a7c15ULL ^ inode);
        for (const uint64_t bit : {h & (kBits - 1), (h >> 32) & (kBits - 1)}) {
            const uint64_t mask = uint64_t{1} << (bit % 64);
            if ((words_[bit / 64].load(std::memory_order_relaxed) & mask) == 0) return false;
        }
        return true;
    }
    void ReaderStarts() {
        std::lock_guard lock(mutex_);
        // Clearing while another reader runs would lose its ancestors' marks, so only the first of
        // a group clears.
        if (readers_++ == 0 && used_.exchange(false, std::memory_order_relaxed))
            for (auto& w : words_) w.store(0, std::memory_order_relaxed);
    }
    void ReaderEnds() {
        std::lock_guard lock(mutex_);
        --readers_;
    }

  private:
    static constexpr uint64_t kBits = uint64_t{1} << 24;  // 2 MiB, touched as it fills
    static uint64_t Mix(uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        return x ^ (x >> 33);
    }
    std::atomic<uint64_t> words_[kBits / 64] = {};
    std::atomic<bool> used_{false};
    std::mutex mutex_;
    int readers_ = 0;
};

SeenFilter gSeen;

}  // namespace

void SeenReaderStarts() { gSeen.ReaderStarts(); }

void SeenReaderEnds() { gSeen.ReaderEnds(); }

void MarkSeen(const DirNode& dir) { gSeen.Mark(dir.device, dir.inode); }

bool OnPath(const DirNode& dir) {
    if (!gSeen.MaySee(dir.device, dir.inode)) return false;
    // Other directories may have set both bits, so only this comparison decides.
    for (const DirNode* a = dir.parent; a; a = a->parent)
        if (a->device == dir.device && a->inode == dir.inode) return true;
    return false;
}

}  // namespace talvek::platform::posix
