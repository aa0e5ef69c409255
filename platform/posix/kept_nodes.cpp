/*
 * Lets one call close the descriptors kept by every reader, through a process-wide list that each
 * KeptNodes joins for its lifetime; the mutex guards that list, not Add or the carry.
 */
#include "platform/posix/kept_nodes.h"

#include <algorithm>
#include <mutex>

namespace talvek::platform::posix {

namespace {

// Every live reader's KeptNodes.
struct Registry {
    std::mutex mutex;
    std::vector<KeptNodes*> all;
};

Registry& Readers() {
    static Registry registry;
    return registry;
}

}  // namespace

KeptNodes::KeptNodes() {
    std::lock_guard lock(Readers().mutex);
    Readers().all.push_back(this);
}

KeptNodes::~KeptNodes() {
    std::lock_guard lock(Readers().mutex);
    auto& all = Readers().all;
    all.erase(std::find(all.begin(), all.end(), this));
}

void KeptNodes::Add(DirNode& dir) {
    if (nodes_.size() >= pruneAt_) {
        std::erase_if(
            nodes_, [](const DirNode* n) { return n->users.load(std::memory_order_acquire) == 0; });
        // Doubling keeps the sweeps rare: with 100 nodes still in use the next comes at 200, with
        // 20 at 64.
        pruneAt_ = std::max<size_t>(64, 2 * nodes_.size());
    }
    nodes_.push_back(&dir);
}

int KeptNodes::CloseAll() {
    int closed = 0;
    std::lock_guard lock(Readers().mutex);
    for (KeptNodes* k : Readers().all) {
        for (DirNode* n : k->nodes_) {
            if (n->handle < 0) continue;
            // With the uses at 0, TryUse fails, so no reader takes up the closed descriptor.
            n->users.store(0, std::memory_order_relaxed);
            CloseKept(*n);
            ++closed;
        }
        k->nodes_.clear();
        if (k->carry_.fd >= 0) {
            Drop(k->carry_);
            ++closed;
        }
    }
    return closed;
}

}  // namespace talvek::platform::posix
