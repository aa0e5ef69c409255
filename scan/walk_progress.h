// What a walk has counted so far, for a front end's progress display.
//
// The walk's calling thread writes these while the walk runs (the sequential walk as it goes,
// the parallel walk from its workers' tallies each time it updates the status text); any thread
// may read them at any time. They are plain running counts: no record depends on them, and a
// walk that ends leaves them at what it counted (a rescan's walk counts into its own state).
#pragma once

#include <atomic>
#include <cstdint>

namespace talvek {

struct WalkProgress {
    std::atomic<uint64_t> dirs{0};   // directories read or being read
    std::atomic<uint64_t> files{0};  // entries that are not directories, counted
    std::atomic<int64_t> bytes{0};   // their bytes, in the measure the scan counts

    void Reset() {
        dirs.store(0, std::memory_order_relaxed);
        files.store(0, std::memory_order_relaxed);
        bytes.store(0, std::memory_order_relaxed);
    }
    // One writer: a load and a store, no read-modify-write.
    static void Add(std::atomic<uint64_t>& a, uint64_t n) {
        a.store(a.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
};

}  // namespace talvek
