// The workers of a parallel walk (parallel_walk.h), started by the calling thread, and the meter
// that tells when more of them would keep more reads in flight.
//
// Threads: the Crew and the IdleMeter are the calling thread's; the workers' threads touch only
// their Worker, the shared queue and the crew's count of running workers and its out-of-memory
// mark.
#pragma once

#include "platform/thread.h"
#include "scan/parallel_walk.h"
#include "scan/parallel_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace talvek {

// Worker threads need little stack: the walk keeps its depth and its buffers on the heap.
inline constexpr size_t kWorkerStack = 256 * 1024;

// The workers of one walk, started by the calling thread: a first few, then more on demand. A
// thread that cannot be started ends the growth; the walk goes on with those that run.
class Crew {
  public:
    Crew(WorkQueue& queue, std::atomic<bool>& stop, unsigned most, const Counting& counting,
         platform::ThreadStart start)
        : queue_(queue), stop_(stop), counting_(counting), slots_(most), start_(std::move(start)) {}
    ~Crew() { Join(); }

    // Starts up to `count` more workers (never more than `most` in all), and no more once
    // `budget` has gone by since this call began (the first is started whatever it takes).
    void Start(unsigned count, std::chrono::steady_clock::duration budget =
                                   std::chrono::steady_clock::duration::max());
    // Waits up to `slice`; true once every worker has ended.
    bool Ended(std::chrono::milliseconds slice) {
        std::unique_lock lock(doneMutex_);
        return doneCv_.wait_for(lock, slice, [this] { return running_ == 0; });
    }
    void Join() {
        for (platform::Thread& t : threads_) t.Join();
    }
    unsigned Started() const { return static_cast<unsigned>(crew_.size()); }
    bool Full() const { return failed_ || crew_.size() == slots_.size(); }
    // What one of the workers, a different one each turn, is reading (or nullptr).
    const platform::DirNode* Reading(unsigned turn) const {
        return crew_.empty() ? nullptr
                             : slots_[turn % crew_.size()].current.load(std::memory_order_acquire);
    }
    // Memory ran out while `at` was read (nullptr: on the calling thread): the walk stops.
    void OutOfMemory(const platform::DirNode* at) {
        const platform::DirNode* none = nullptr;
        if (!outOfMemory_.exchange(true)) failedAt_.compare_exchange_strong(none, at);
        stop_.store(true);
        queue_.Wake();
    }
    bool RanOutOfMemory() const { return outOfMemory_.load(); }
    const platform::DirNode* FailedAt() const { return failedAt_.load(); }
    // The workers' counts so far, summed into the state's progress.
    void Tally(WalkProgress& progress) const {
        uint64_t dirs = 0, files = 0;
        int64_t bytes = 0;
        for (size_t i = 0; i < crew_.size(); ++i) {
            dirs += slots_[i].dirs.load(std::memory_order_relaxed);
            files += slots_[i].files.load(std::memory_order_relaxed);
            bytes += slots_[i].bytes.load(std::memory_order_relaxed);
        }
        progress.dirs.store(dirs, std::memory_order_relaxed);
        progress.files.store(files, std::memory_order_relaxed);
        progress.bytes.store(bytes, std::memory_order_relaxed);
    }
    void Reached(size_t& records, size_t& nameBytes) const {
        for (const auto& w : crew_) {
            records += w->Reached();
            nameBytes += w->NameBytes();
        }
    }
    std::vector<NodeArena*> Arenas() const {
        std::vector<NodeArena*> arenas;
        for (const auto& w : crew_) arenas.push_back(&w->Arena());
        return arenas;
    }
    void ReleaseBuffers() {
        for (const auto& w : crew_) w->ReleaseBuffers();
    }
    void MergeFiles(FileTally& into) const {
        for (const auto& w : crew_)
            if (w->Files()) into.Merge(*w->Files());
    }
    void IndexMains(NodeMains& index) {
        std::vector<NodeMains*> mains;
        for (const auto& w : crew_) mains.push_back(&w->Mains());
        index.Index(std::move(mains));
    }
    void IndexLinked(LinkedIndex& index) {
        for (const auto& w : crew_)
            if (!w->Linked().empty()) index.Add(w->Linked());
    }
    void AddStats(ParallelWalkStats& stats) const {
        stats.workers = Started();
        for (const auto& w : crew_) {
            stats.nodeBytes += w->ArenaBytes();
            stats.readerBytes += w->BufferBytes();
            stats.walkPeakBytes += w->PeakBytes();
        }
    }

  private:
    void Body(Worker& w);

    WorkQueue& queue_;
    std::atomic<bool>& stop_;
    const Counting counting_;  // the workers refer to it
    std::vector<WorkerSlot> slots_;
    platform::ThreadStart start_;
    std::vector<std::unique_ptr<Worker>> crew_;
    std::vector<platform::Thread> threads_;
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    unsigned running_ = 0;
    bool failed_ = false;
    std::atomic<bool> outOfMemory_{false};
    std::atomic<const platform::DirNode*> failedAt_{nullptr};
};

// Tells, every 20 ms, whether the workers wait on the disk: those that had work used less than
// `busyBelow` of a core each, and the cores have room for more (process CPU time against the
// wall clock). Which workers had work is sampled at every call (one a turn of the calling
// thread): a worker waiting for work uses no core, and so says nothing of the disk. At the start
// of a cold walk the tree is narrow and most workers wait while the few that read wait on the
// disk: the crew then grows before the tree widens, not once it is wide enough to keep every
// worker fed. A hot walk's readers use a core each, whether the others wait or not.
class IdleMeter {
  public:
    IdleMeter(const WorkQueue& queue, double busyBelow, unsigned cores)
        : queue_(queue), busyBelow_(busyBelow), cores_(cores) {
        Reset();
    }
    bool Idle(unsigned workers) {
        busySum_ += workers - std::min(queue_.Waiting(), workers);
        ++samples_;
        const auto wall = std::chrono::steady_clock::now() - wallStart_;
        if (wall < kWindow) return false;
        const double used = static_cast<double>(std::clock() - cpuStart_) / CLOCKS_PER_SEC /
                            std::chrono::duration<double>(wall).count();
        const double busy = static_cast<double>(busySum_) / samples_;
        Reset();
        // The first window is not judged: a worker whose thread has not yet reached the queue
        // counts as busy, and would make a hot start look idle.
        if (std::exchange(first_, false)) return false;
        return used < busyBelow_ * busy && used < kRoom * cores_;
    }

  private:
    static constexpr auto kWindow = std::chrono::milliseconds(20);
    static constexpr double kRoom = 0.9;  // below this share of the cores there is room for more
    void Reset() {
        wallStart_ = std::chrono::steady_clock::now();
        cpuStart_ = std::clock();
        busySum_ = 0;
        samples_ = 0;
    }
    const WorkQueue& queue_;
    double busyBelow_;
    unsigned cores_;
    std::chrono::steady_clock::time_point wallStart_;
    std::clock_t cpuStart_;
    uint64_t busySum_ = 0;  // workers with work, summed over the samples of this window
    unsigned samples_ = 0;
    bool first_ = true;
};

}  // namespace talvek
