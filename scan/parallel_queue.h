// The directories waiting to be read by a parallel walk, shared by its workers.
//
// Each worker keeps its own stack and takes from here only when that is empty; it hands the
// older half of its stack over while some worker is waiting. The walk is over when the shared
// stack is empty and no worker holds work, or when the stop flag is set. Waiting workers also
// help with the look at a huge directory that a reader offers (platform/read_help.h).
#pragma once

#include "platform/read_help.h"
#include "scan/parallel_tree.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace talvek {

// Directories to read, as runs of siblings: a directory's subdirectories go on as one run, so
// that a stack costs 16 bytes a run, not 8 a directory (a tenth of a node, on a wide directory).
// The top run is taken from its front: its directories come off in listing order.
class NodeStack {
  public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }  // directories
    // `count` > 0 nodes from `first` on, on top. May throw std::bad_alloc.
    void Push(ParallelNode* first, size_t count);
    ParallelNode* Pop();  // the stack is not empty
    // Moves the older half of the directories (those that would come off last) onto `to`.
    // May throw std::bad_alloc.
    void MoveOlderHalf(NodeStack& to);
    size_t MemoryBytes() const { return runs_.capacity() * sizeof(Run); }
    void Release() { std::vector<Run>().swap(runs_); }

  private:
    struct Run {
        ParallelNode* first;
        size_t count;
    };
    std::vector<Run> runs_;  // the top last
    size_t size_ = 0;
};

class WorkQueue final : public platform::Helpers {
  public:
    explicit WorkQueue(const std::atomic<bool>& stop);

    // Counts one more worker, before its thread starts; false once the walk is over.
    bool AddWorker();
    // Takes back an AddWorker whose thread did not start.
    void RemoveWorker();

    void Give(NodeStack& local);  // moves the older half of `local` here
    void Push(ParallelNode* node);
    // The next directory; waits for one. nullptr once the walk is over.
    ParallelNode* Take();
    bool Hungry() const { return Waiting() > 0; }
    // Workers waiting for work (or helping with a huge directory meanwhile), now.
    unsigned Waiting() const { return waiting_.load(std::memory_order_relaxed); }
    // Lets waiting workers see the stop flag.
    void Wake();

  private:
    bool OfferWork(platform::SharedWork& work);
    void WithdrawWork(platform::SharedWork& work);

    struct Shared {
        platform::SharedWork* work;
        unsigned helping;  // workers inside work->Help()
        bool done;         // a helper came back from it: no part is left
    };
    // Helps with an offered job, if any; false when there is none. Called with `lock` held.
    bool HelpOut(std::unique_lock<std::mutex>& lock);

    const std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable helped_;  // a helper left a job
    NodeStack items_;
    std::vector<Shared> shared_;
    unsigned busy_ = 0;  // workers not waiting in Take
    bool over_ = false;
    std::atomic<unsigned> waiting_{0};
};

}  // namespace talvek
