// The descriptors a reader leaves open for what comes next: a directory kept in its node for
// as many uses as it listed subdirectories (the last use closes it), or carried to the reader's
// next read. Each is counted as kept in the descriptor budget (fd_budget.h) until it is closed.
//
// Threads: a node's uses are atomic, taken and released by any reader; a KeptNodes is touched by
// its reader inside reads, and by CloseAll only while no other read runs.
#pragma once

#include "platform/platform.h"
#include "platform/posix/fd_budget.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace talvek::platform::posix {

inline void CloseKept(DirNode& n) {
    close(static_cast<int>(n.handle));
    n.handle = -1;
    FdBudget::Unkept();
}

// One more use of a directory that is still open; false once its last use has closed it.
inline bool TryUse(DirNode& n) {
    int32_t u = n.users.load(std::memory_order_acquire);
    while (u > 0) {
        if (n.users.compare_exchange_weak(u, u + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

inline void Release(DirNode& n) {
    if (n.users.fetch_sub(1, std::memory_order_acq_rel) == 1) CloseKept(n);
}

// The descriptor of the directory a reader read last, carried to its next read.
struct Carry {
    int fd = -1;
    const DirNode* node = nullptr;
};

// The nodes one reader left open (some closed since: users 0), and its carried descriptor, for
// closing every kept descriptor of the process when none is left to read with.
class KeptNodes {
  public:
    KeptNodes();
    ~KeptNodes();
    KeptNodes(const KeptNodes&) = delete;
    KeptNodes& operator=(const KeptNodes&) = delete;

    void Add(DirNode& dir);

    void SetCarry(int fd, const DirNode& node) { carry_ = {fd, &node}; }
    // The carried descriptor, now the caller's (still counted as kept: see Drop).
    Carry TakeCarry() { return std::exchange(carry_, Carry{}); }
    static void Drop(Carry& c) {
        if (c.fd < 0) return;
        close(c.fd);
        c.fd = -1;
        FdBudget::Unkept();
    }

    // Closes the kept descriptors of every reader; their directories' remaining subdirectories
    // then reopen them by name. Returns how many were closed.
    static int CloseAll();

    size_t MemoryBytes() const { return nodes_.capacity() * sizeof(DirNode*); }

  private:
    std::vector<DirNode*> nodes_;
    size_t pruneAt_ = 64;
    Carry carry_;
};

}  // namespace talvek::platform::posix
