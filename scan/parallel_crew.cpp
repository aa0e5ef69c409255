/*
 * Starts a walk's workers one by one on the calling thread, and on each worker's own thread runs
 * it to its end, turning exhausted memory into a stop of the whole walk.
 */
#include "scan/parallel_crew.h"

#include <new>

namespace talvek {

void Crew::Start(unsigned count, std::chrono::steady_clock::duration budget) {
    const auto began = std::chrono::steady_clock::now();
    for (bool first = true; count > 0 && !Full(); --count, first = false) {
        if (!first && std::chrono::steady_clock::now() - began >= budget) return;
        // Everything that may need memory comes before the worker is counted.
        auto worker = std::make_unique<Worker>(queue_, stop_, slots_[crew_.size()], counting_);
        // Room is made now so that the push_back after the thread starts cannot throw and destroy
        // a worker its thread is using.
        crew_.reserve(crew_.size() + 1);
        threads_.reserve(threads_.size() + 1);
        threads_.emplace_back();
        Worker* w = worker.get();
        std::function<void()> body = [this, w] { Body(*w); };
        if (!queue_.AddWorker()) {
            threads_.pop_back();
            return;
        }
        {
            // Counted before the start: a worker that ended at once would otherwise take the
            // unsigned count below zero.
            std::lock_guard lock(doneMutex_);
            ++running_;
        }
        if (start_(threads_.back(), std::move(body), kWorkerStack) != 0) {
            threads_.pop_back();
            {
                std::lock_guard lock(doneMutex_);
                --running_;
            }
            queue_.RemoveWorker();
            failed_ = true;
            return;
        }
        crew_.push_back(std::move(worker));
    }
}

void Crew::Body(Worker& w) {
    try {
        w.Run();
    } catch (const std::bad_alloc&) {
        // Comes before the count falls, so whoever sees zero running also sees the failure.
        OutOfMemory(w.Current());
    }
    std::lock_guard lock(doneMutex_);
    if (--running_ == 0) doneCv_.notify_all();
}

}  // namespace talvek
