#include "scan/parallel_queue.h"

namespace talvek {

WorkQueue::WorkQueue(const std::atomic<bool>& stop) : stop_(stop) {}

bool WorkQueue::AddWorker() {
    std::lock_guard lock(mutex_);
    if (over_) return false;
    ++busy_;
    return true;
}

void WorkQueue::RemoveWorker() {
    {
        std::lock_guard lock(mutex_);
        --busy_;
    }
    ready_.notify_all();  // a waiting worker may now be the last one: then the walk is over
}

void WorkQueue::Push(ParallelNode* node) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(node);
    }
    ready_.notify_one();
}

void WorkQueue::Give(std::vector<ParallelNode*>& local) {
    const size_t half = local.size() / 2;
    if (half == 0) return;
    {
        std::lock_guard lock(mutex_);
        items_.insert(items_.end(), local.begin(), local.begin() + half);
    }
    local.erase(local.begin(), local.begin() + half);
    if (half == 1) {
        ready_.notify_one();
    } else {
        ready_.notify_all();
    }
}

ParallelNode* WorkQueue::Take() {
    std::unique_lock lock(mutex_);
    --busy_;
    waiting_.fetch_add(1, std::memory_order_relaxed);
    waits_.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        if (stop_.load(std::memory_order_relaxed)) over_ = true;
        if (!over_ && !items_.empty()) {
            ParallelNode* n = items_.back();
            items_.pop_back();
            ++busy_;
            waiting_.fetch_sub(1, std::memory_order_relaxed);
            return n;
        }
        if (busy_ == 0) over_ = true;
        if (over_) {
            ready_.notify_all();
            return nullptr;
        }
        ready_.wait(lock);
    }
}

void WorkQueue::Wake() {
    { std::lock_guard lock(mutex_); }
    ready_.notify_all();
}

}  // namespace talvek
