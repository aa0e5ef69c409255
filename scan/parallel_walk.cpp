#include "scan/parallel_walk.h"

#include "scan/parallel_queue.h"
#include "scan/parallel_tree.h"
#include "scan/scan_dir.h"

#include <chrono>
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

}  // namespace

void ParallelWalk(ScanState& state, const std::string& root, unsigned workers,
                  const std::function<void()>& yield, ParallelWalkStats* stats) {
    if (workers == 0) workers = 1;
    auto showStatus = [&state](std::string_view path) {
        state.Status.Set(WalkStatusText(path, static_cast<int>(state.DotGenerator() % 10)));
    };
    showStatus(root);

    ParallelNode top;
    top.dir.name = root;
    WorkQueue queue(workers, state.StopRequested);
    if (!state.StopRequested.load(std::memory_order_relaxed)) queue.Push(&top);

    std::vector<WorkerSlot> slots(workers);
    std::vector<std::unique_ptr<Worker>> crew;
    std::mutex doneMutex;
    std::condition_variable doneCv;
    unsigned running = workers;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) {
        crew.push_back(std::make_unique<Worker>(queue, state.StopRequested, slots[i]));
        threads.emplace_back([&, w = crew.back().get()] {
            w->Run();
            std::lock_guard lock(doneMutex);
            if (--running == 0) doneCv.notify_all();
        });
    }

    // The calling thread serves its front end until the workers are through.
    for (unsigned turn = 0;; ++turn) {
        {
            std::unique_lock lock(doneMutex);
            if (doneCv.wait_for(lock, kYieldEvery, [&] { return running == 0; })) break;
        }
        yield();
        if (state.StopRequested.load(std::memory_order_relaxed)) queue.Wake();
        const platform::DirNode* reading =
            slots[turn % workers].current.load(std::memory_order_acquire);
        if (reading) showStatus(NodePath(*reading));
    }
    for (std::thread& t : threads) t.join();

    const auto built = std::chrono::steady_clock::now();
    BuildRecords(state, top, root, yield);
    if (stats) {
        stats->buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
        stats->directories = state.Dirs.size();
        stats->nodeBytes = sizeof(top);
        stats->readerBytes = 0;
        for (const auto& w : crew) {
            stats->nodeBytes += w->ArenaBytes();
            stats->readerBytes += w->BufferBytes();
        }
    }
    CloseNodes(top);
}

}  // namespace talvek
