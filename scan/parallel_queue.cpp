/*
 * Hands directories from workers with plenty to workers with none, and decides when the walk ends.
 * A worker counts as busy from AddWorker until it calls Take, and again from the moment Take gives
 * it a node. Once the shared stack is empty and no worker is busy, nothing can be added, so over_
 * is set and stays set. Jobs offered through the Helpers base are worked on by threads idle in
 * Take, under the same mutex_.
 */
#include "scan/parallel_queue.h"

#include <algorithm>
#include <new>

namespace talvek {

void NodeStack::Push(ParallelNode* first, size_t count) {
    runs_.push_back({first, count});
    size_ += count;
}

ParallelNode* NodeStack::Pop() {
    Run& top = runs_.back();
    ParallelNode* n = top.first++;
    // An emptied run goes at once, so the top run always has a node to give.
    if (--top.count == 0) runs_.pop_back();
    --size_;
    return n;
}

void NodeStack::MoveOlderHalf(NodeStack& to) {
    // With runs of 3, 4 and 2 from the bottom, half is 4: the run of 3 goes whole and the last
    // node of the run of 4 follows. A single directory gives 0 and stays.
    size_t half = size_ / 2;
    size_t whole = 0;  // runs at the bottom that go whole
    while (half > 0 && runs_[whole].count <= half) half -= runs_[whole++].count;
    // Of the run that splits, its last directories: they would come off last.
    const size_t extra = half > 0 ? 1 : 0;
    // The only allocation comes before either stack changes, so a failure leaves both intact.
    to.runs_.reserve(to.runs_.size() + whole + extra);
    for (size_t i = 0; i < whole; ++i) to.Push(runs_[i].first, runs_[i].count);
    if (half > 0) {
        Run& split = runs_[whole];
        split.count -= half;
        to.Push(split.first + split.count, half);
        size_ -= half;
    }
    for (size_t i = 0; i < whole; ++i) size_ -= runs_[i].count;
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(whole));
}

WorkQueue::WorkQueue(const std::atomic<bool>& stop)
    : Helpers(
          [](Helpers& h, platform::SharedWork& w) {
              return static_cast<WorkQueue&>(h).OfferWork(w);
          },
          [](Helpers& h, platform::SharedWork& w) { static_cast<WorkQueue&>(h).WithdrawWork(w); }),
      stop_(stop) {}

bool WorkQueue::AddWorker() {
    std::lock_guard lock(mutex_);
    if (over_) return false;
    // Counted ahead of the thread, or a waiting worker could see busy_ at 0 and end the walk.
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
        items_.Push(node, 1);
    }
    ready_.notify_one();
}

void WorkQueue::Give(NodeStack& local) {
    const size_t before = local.size();
    {
        std::lock_guard lock(mutex_);
        local.MoveOlderHalf(items_);
    }
    if (before - local.size() == 0) return;
    if (before - local.size() == 1) {
        ready_.notify_one();
    } else {
        ready_.notify_all();
    }
}

ParallelNode* WorkQueue::Take() {
    std::unique_lock lock(mutex_);
    --busy_;
    waiting_.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        // Tested before the stack, so a stop leaves the remaining directories unread.
        if (stop_.load(std::memory_order_relaxed)) over_ = true;
        if (!over_ && !items_.empty()) {
            ParallelNode* n = items_.Pop();
            ++busy_;
            waiting_.fetch_sub(1, std::memory_order_relaxed);
            return n;
        }
        if (busy_ == 0) over_ = true;
        if (over_) {
            ready_.notify_all();
            return nullptr;
        }
        // The lock was released while helping, so everything is checked again before waiting.
        if (HelpOut(lock)) continue;
        ready_.wait(lock);
    }
}

bool WorkQueue::HelpOut(std::unique_lock<std::mutex>& lock) {
    auto open =
        std::find_if(shared_.begin(), shared_.end(), [](const Shared& s) { return !s.done; });
    if (open == shared_.end()) return false;
    // Copied out because shared_ may change while the lock is released, which would invalidate the
    // iterator.
    platform::SharedWork* work = open->work;
    ++open->helping;
    lock.unlock();
    work->Help();
    lock.lock();
    // Withdraw waits for this helper, so the job is still listed.
    auto it = std::find_if(shared_.begin(), shared_.end(),
                           [work](const Shared& s) { return s.work == work; });
    it->done = true;
    if (--it->helping == 0) helped_.notify_all();
    return true;
}

bool WorkQueue::OfferWork(platform::SharedWork& work) {
    {
        std::lock_guard lock(mutex_);
        try {
            shared_.push_back({&work, 0, false});
        } catch (const std::bad_alloc&) {
            return false;  // the reader looks at its entries alone
        }
    }
    ready_.notify_all();
    return true;
}

void WorkQueue::WithdrawWork(platform::SharedWork& work) {
    std::unique_lock lock(mutex_);
    auto listed = [&] {
        return std::find_if(shared_.begin(), shared_.end(),
                            [&work](const Shared& s) { return s.work == &work; });
    };
    // Looked up afresh at each wake-up, as other jobs may have come or gone.
    helped_.wait(lock, [&] { return listed()->helping == 0; });
    shared_.erase(listed());
}

void WorkQueue::Wake() {
    { std::lock_guard lock(mutex_); }
    ready_.notify_all();
}

}  // namespace talvek
