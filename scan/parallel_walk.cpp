#include "scan/parallel_walk.h"

#include "scan/parallel_queue.h"
#include "scan/parallel_tree.h"
#include "scan/walk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace talvek {

namespace {

constexpr auto kYieldEvery = std::chrono::milliseconds(5);

// A worker's view from outside: what it is reading, for the status line.
struct alignas(64) WorkerSlot {
    std::atomic<const platform::DirNode*> current{nullptr};
};

class Worker {
  public:
    Worker(WorkQueue& queue, const std::atomic<bool>& stop, WorkerSlot& slot)
        : queue_(queue), stop_(stop), slot_(slot), reader_(&stop) {}

    void Run() {
        for (;;) {
            ParallelNode* n = nullptr;
            if (!local_.empty()) {
                n = local_.back();
                local_.pop_back();
            } else if (!(n = queue_.Take())) {
                break;
            }
            if (stop_.load(std::memory_order_relaxed)) {
                queue_.Wake();  // the others need not wait for the calling thread to notice
                break;
            }
            slot_.current.store(&n->dir, std::memory_order_release);
            Read(*n);
            if (local_.size() > 1 && queue_.Hungry()) queue_.Give(local_);
        }
        slot_.current.store(nullptr, std::memory_order_release);
    }

    size_t ArenaBytes() const { return arena_.MemoryBytes(); }
    size_t BufferBytes() const {
        return reader_.MemoryBytes() + local_.capacity() * sizeof(ParallelNode*);
    }

  private:
    void Read(ParallelNode& n) {
        const platform::DirCursor::Result r = reader_.Read(n.dir);
        n.error = r.error;
        n.stopped = reader_.Stopped();
        using S = platform::DirCursor::Status;
        n.state = r.status == S::Read      ? ParallelNode::State::Read
                  : r.status == S::Skipped ? ParallelNode::State::Skipped
                                           : ParallelNode::State::Failed;
        const auto entries = reader_.Entries();
        uint32_t dirs = 0;
        for (const auto& e : entries) {
            if (e.isDir) {
                ++dirs;
            } else {
                n.own += e.size;
            }
        }
        if (dirs == 0) return;
        ParallelNode* child = arena_.Allocate(dirs);
        n.children = child;
        n.childCount = dirs;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].isDir) continue;
            child->dir.parent = &n.dir;
            child->dir.name = arena_.CopyName(entries[i].name);
            reader_.Identify(i, child->dir);
            ++child;
        }
        // The first listed on top: each worker goes down its part of the tree in listing order.
        for (uint32_t i = dirs; i-- > 0;) local_.push_back(&n.children[i]);
    }

    WorkQueue& queue_;
    const std::atomic<bool>& stop_;
    WorkerSlot& slot_;
    platform::DirReader reader_;
    NodeArena arena_;
    std::vector<ParallelNode*> local_;
};

// The workers of one walk, started by the calling thread: a first few, then more on demand.
class Crew {
  public:
    Crew(WorkQueue& queue, const std::atomic<bool>& stop, unsigned most)
        : queue_(queue), stop_(stop), slots_(most) {}

    // Starts up to `count` more workers (never more than `most` in all).
    void Start(unsigned count) {
        for (; count > 0 && crew_.size() < slots_.size() && queue_.AddWorker(); --count) {
            {
                std::lock_guard lock(doneMutex_);
                ++running_;
            }
            crew_.push_back(std::make_unique<Worker>(queue_, stop_, slots_[crew_.size()]));
            threads_.emplace_back([this, w = crew_.back().get()] {
                w->Run();
                std::lock_guard lock(doneMutex_);
                if (--running_ == 0) doneCv_.notify_all();
            });
        }
    }
    // Waits up to `slice`; true once every worker has ended.
    bool Ended(std::chrono::milliseconds slice) {
        std::unique_lock lock(doneMutex_);
        return doneCv_.wait_for(lock, slice, [this] { return running_ == 0; });
    }
    void Join() {
        for (std::thread& t : threads_) t.join();
    }
    unsigned Started() const { return static_cast<unsigned>(crew_.size()); }
    bool Full() const { return crew_.size() == slots_.size(); }
    // What one of the workers, a different one each turn, is reading (or nullptr).
    const platform::DirNode* Reading(unsigned turn) const {
        return crew_.empty() ? nullptr
                             : slots_[turn % crew_.size()].current.load(std::memory_order_acquire);
    }
    void AddStats(ParallelWalkStats& stats) const {
        stats.workers = Started();
        for (const auto& w : crew_) {
            stats.nodeBytes += w->ArenaBytes();
            stats.readerBytes += w->BufferBytes();
        }
    }

  private:
    WorkQueue& queue_;
    const std::atomic<bool>& stop_;
    std::vector<WorkerSlot> slots_;
    std::vector<std::unique_ptr<Worker>> crew_;
    std::vector<std::thread> threads_;
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    unsigned running_ = 0;
};

// Tells, every 20 ms, whether the workers wait on the disk: they all had work, yet used less
// than `busyBelow` of a core each, and the cores have room for more (process CPU time against
// the wall clock).
class IdleMeter {
  public:
    IdleMeter(const WorkQueue& queue, double busyBelow, unsigned cores)
        : queue_(queue), busyBelow_(busyBelow), cores_(cores) {
        Reset();
    }
    bool Idle(unsigned workers) {
        const auto wall = std::chrono::steady_clock::now() - wallStart_;
        if (wall < kWindow) return false;
        const double used = static_cast<double>(std::clock() - cpuStart_) / CLOCKS_PER_SEC /
                            std::chrono::duration<double>(wall).count();
        const bool waited = queue_.Waits() != waitsStart_ || queue_.Hungry();
        Reset();
        return !waited && used < busyBelow_ * workers && used < kRoom * cores_;
    }

  private:
    static constexpr auto kWindow = std::chrono::milliseconds(20);
    static constexpr double kRoom = 0.9;  // below this share of the cores there is room for more
    void Reset() {
        wallStart_ = std::chrono::steady_clock::now();
        cpuStart_ = std::clock();
        waitsStart_ = queue_.Waits();
    }
    const WorkQueue& queue_;
    double busyBelow_;
    unsigned cores_;
    std::chrono::steady_clock::time_point wallStart_;
    std::clock_t cpuStart_;
    uint64_t waitsStart_;
};

}  // namespace

void ParallelWalk(ScanState& state, const std::string& root, unsigned workers,
                  const std::function<void()>& yield, ParallelWalkStats* stats,
                  const ParallelGrowth& growth) {
    if (workers == 0) workers = 1;
    ShowWalkStatus(state, root);

    ParallelNode top;
    top.dir.name = root;
    WorkQueue queue(state.StopRequested);
    if (!state.StopRequested.load(std::memory_order_relaxed)) queue.Push(&top);

    const unsigned cores = std::max(2u, platform::AvailableCores());
    const unsigned first = std::min(workers, growth.initial ? growth.initial : cores);
    Crew crew(queue, state.StopRequested, workers);
    crew.Start(first);
    IdleMeter meter(queue, growth.busyBelow, cores);

    // The calling thread serves its front end until the workers are through.
    for (unsigned turn = 0; !crew.Ended(kYieldEvery); ++turn) {
        yield();
        if (state.StopRequested.load(std::memory_order_relaxed)) queue.Wake();
        if (const platform::DirNode* reading = crew.Reading(turn))
            ShowWalkStatus(state, NodePath(*reading));
        if (!crew.Full() && meter.Idle(crew.Started())) crew.Start(workers);
    }
    crew.Join();

    const auto built = std::chrono::steady_clock::now();
    BuildRecords(state, top, root, yield);
    if (stats) {
        stats->buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
        stats->directories = state.Dirs.size();
        stats->nodeBytes = sizeof(top);
        stats->readerBytes = 0;
        crew.AddStats(*stats);
    }
    CloseNodes(top);
}

}  // namespace talvek
