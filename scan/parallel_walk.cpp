#include "scan/parallel_walk.h"

#include "platform/thread.h"
#include "scan/exclusions.h"
#include "scan/node_path.h"
#include "scan/parallel_queue.h"
#include "scan/parallel_tree.h"
#include "scan/scan_dir.h"
#include "scan/walk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace talvek {

namespace {

constexpr auto kYieldEvery = std::chrono::milliseconds(5);
// A worker hands work over at most once in this time of its own reading.
constexpr auto kGiveGap = std::chrono::microseconds(1000);
constexpr unsigned kStatusEvery = 4;  // slices between two updates of the status line

// A worker's view from outside: what it is reading, for the status line.
struct alignas(64) WorkerSlot {
    std::atomic<const platform::DirNode*> current{nullptr};
    // The worker's running counts for the progress display; it alone writes them.
    std::atomic<uint64_t> dirs{0}, files{0};
    std::atomic<int64_t> bytes{0};
};

// How the workers count, the same for all of them.
struct Counting {
    const WalkOptions& options;
    const WalkScope& scope;
    const FileTally* files = nullptr;  // given: each worker keeps a tally like it
};

// A reader's options, with the waiting workers to help with a huge directory.
platform::ReadOptions ReadOptionsSharedWith(WorkQueue& queue, const WalkScope& scope) {
    platform::ReadOptions o = scope.read;
    o.helpers = &queue;
    return o;
}

class Worker {
  public:
    Worker(WorkQueue& queue, const std::atomic<bool>& stop, WorkerSlot& slot,
           const Counting& counting)
        : queue_(queue),
          stop_(stop),
          slot_(slot),
          reader_(std::in_place, &stop, ReadOptionsSharedWith(queue, counting.scope)),
          counting_(counting),
          exclusions_(counting.options.excludes) {
        if (counting.files)
            files_.emplace(counting.files->start(), counting.files->largest().keep());
    }

    void Run() {
        for (;;) {
            ParallelNode* n = nullptr;
            if (!local_.empty()) {
                n = local_.Pop();
            } else if (!(n = queue_.Take())) {
                break;
            }
            if (stop_.load(std::memory_order_relaxed)) {
                queue_.Wake();  // the others need not wait for the calling thread to notice
                break;
            }
            slot_.current.store(&n->dir, std::memory_order_release);
            Read(*n);
            Tally(*n);
            // Right after a read its last part is still held beside the nodes made from it.
            peakBytes_ = std::max(peakBytes_, arena_.MemoryBytes() + BufferBytes());
            // Handing work over wakes threads, and what is handed over may be tiny (the leaves
            // of a comb): at most once per gap, so the wake-ups stay a small share of the work.
            if (local_.size() > 1 && queue_.Hungry()) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastGive_ >= kGiveGap) {
                    queue_.Give(local_);
                    lastGive_ = now;
                }
            }
        }
        slot_.current.store(nullptr, std::memory_order_release);
    }

    size_t ArenaBytes() const { return arena_.MemoryBytes(); }
    size_t PeakBytes() const { return peakBytes_; }
    NodeArena& Arena() { return arena_; }
    std::vector<LinkedFiles>& Linked() { return linkedFiles_; }
    const std::optional<FileTally>& Files() const { return files_; }
    // Once the walk is over: the reader's buffers and the stack go; the nodes stay.
    void ReleaseBuffers() {
        reader_.reset();
        local_.Release();
    }
    // Directories read, and the bytes of their names with a separator each: room for records.
    size_t Reached() const { return reached_; }
    size_t NameBytes() const { return nameBytes_; }
    const platform::DirNode* Current() const {
        return slot_.current.load(std::memory_order_relaxed);
    }
    size_t BufferBytes() const {
        return (reader_ ? reader_->MemoryBytes() : 0) + local_.MemoryBytes();
    }

  private:
    void Tally(const ParallelNode& n) {
        WalkProgress::Add(slot_.dirs, 1);
        WalkProgress::Add(slot_.files, partFiles_);
        slot_.bytes.store(slot_.bytes.load(std::memory_order_relaxed) + n.own,
                          std::memory_order_relaxed);
        partFiles_ = 0;
    }

    void Read(ParallelNode& n) {
        ++reached_;
        nameBytes_ += n.dir.nameSize + 1;
        platform::DirReader& reader = *reader_;
        const platform::DirCursor::Result r = reader.Read(n.dir);
        n.error = r.error;
        using S = platform::DirCursor::Status;
        n.state = r.status == S::Read      ? ParallelNode::State::Read
                  : r.status == S::Skipped ? ParallelNode::State::Skipped
                                           : ParallelNode::State::Failed;
        linked_.clear();
        linkedNames_.clear();
        uint32_t dirs = 0;
        ParallelNode* children = nullptr;
        // A huge directory comes in parts: its children are made part by part, so that its
        // listing is never held beside all of them.
        bool wide = false;
        for (bool first = true;; first = false) {
            const uint32_t made = ReadPart(n, first, dirs);
            if (made > 0) {
                if (!wide && first && !reader.More()) {
                    children = MakeChildren(n, arena_.Allocate(made, partNames_));
                } else {
                    if (!wide) arena_.BeginWide();
                    wide = true;
                    MakeChildren(n, arena_.AddWide(made, partNames_));
                }
            }
            if (!reader.More()) break;
            const int error = reader.NextPart();
            if (n.error == 0) n.error = error;
        }
        n.stopped = reader.Stopped();
        if (!linked_.empty()) KeepLinked(n);
        if (wide) children = arena_.EndWide();
        if (dirs == 0) return;
        n.children = children;
        n.childCount = dirs;
        // The first listed on top: each worker goes down its part of the tree in listing order.
        local_.Push(children, dirs);
    }

    // Counts the files of the reader's part into `n` and its subdirectories into `dirs`;
    // returns how many subdirectories it has (their name bytes in partNames_).
    uint32_t ReadPart(ParallelNode& n, bool first, uint32_t& dirs) {
        const auto entries = reader_->Entries();
        const WalkOptions& options = counting_.options;
        if (!exclusions_.empty()) Exclude(n, entries, first);
        const uint32_t before = dirs;
        partNames_ = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (!excluded_.empty() && excluded_[i]) continue;
            if (e.isDir) {
                if (dirs == ParallelNode::kMostChildren) throw std::bad_alloc();
                ++dirs;
                partNames_ += e.name.size();
                continue;
            }
            ++partFiles_;
            const EntrySizes sizes = SizesOf(e, options.diskUsage);
            if (options.linksOnce && e.multiLink) {
                linked_.push_back({reader_->IdentityOf(i), sizes.counted, sizes.other, dirs,
                                   e.mtime, std::string_view()});
                // The entries go with the next part: the names are kept apart till the end.
                if (files_) {
                    linkedNames_.append(e.name);
                    linked_.back().name = std::string_view(nullptr, e.name.size());
                }
            } else {
                n.own += sizes.counted;
                n.ownOther += sizes.other;
                if (files_)
                    files_->Add(e.name, sizes.counted, sizes.other, e.mtime, [&](std::string& out) {
                        AppendNodePath(n.dir, out);
                        out.append(e.name);
                    });
            }
        }
        return dirs - before;
    }

    // Fills `space` with the subdirectories of `n` in the reader's part.
    ParallelNode* MakeChildren(ParallelNode& n, NodeArena::Space space) {
        const auto entries = reader_->Entries();
        ParallelNode* child = space.nodes;
        char* name = space.names;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].isDir || (!excluded_.empty() && excluded_[i])) continue;
            const std::string_view from = entries[i].name;
            std::copy(from.begin(), from.end(), name);
            child->dir.parent = &n.dir;
            child->dir.SetName(std::string_view(name, from.size()));
            name += from.size();
            reader_->Identify(i, child->dir);
            ++child;
        }
        return space.nodes;
    }

    // Marks the entries of `n` that the exclusions leave out (`first`: of its first part).
    void Exclude(const ParallelNode& n, std::span<const platform::DirCursor::Entry> entries,
                 bool first) {
        excluded_.assign(entries.size(), 0);
        if (first && exclusions_.ByPath())
            relative_ = NodePath(n.dir).substr(counting_.scope.relativeFrom);
        for (size_t i = 0; i < entries.size(); ++i)
            excluded_[i] = exclusions_.Excluded(relative_, entries[i].name);
    }

    void KeepLinked(ParallelNode& n) {
        linkedFiles_.reserve(linkedFiles_.size() + 1);
        std::unique_ptr<LinkedFile[]> files(new LinkedFile[linked_.size()]);
        std::copy(linked_.begin(), linked_.end(), files.get());
        std::unique_ptr<char[]> names;
        if (files_) {
            names.reset(new char[std::max<size_t>(linkedNames_.size(), 1)]);
            std::copy(linkedNames_.begin(), linkedNames_.end(), names.get());
            const char* at = names.get();
            for (size_t i = 0; i < linked_.size(); ++i) {
                files[i].name = std::string_view(at, linked_[i].name.size());
                at += linked_[i].name.size();
            }
        }
        linkedFiles_.push_back(
            {&n, std::move(files), static_cast<uint32_t>(linked_.size()), std::move(names)});
        n.linked = true;
    }

    WorkQueue& queue_;
    const std::atomic<bool>& stop_;
    WorkerSlot& slot_;
    std::optional<platform::DirReader> reader_;  // until ReleaseBuffers
    const Counting& counting_;
    Exclusions exclusions_;
    std::vector<char> excluded_;  // per entry of the last read, when there are exclusions
    std::string relative_;
    std::vector<LinkedFile> linked_;
    size_t partNames_ = 0;     // name bytes of the subdirectories in the reader's part
    uint64_t partFiles_ = 0;   // files of the directory being read, for the tally
    std::string linkedNames_;  // the names of linked_ in order, when files are tallied
    std::optional<FileTally> files_;
    // Kept until the walk returns, as the nodes are.
    std::vector<LinkedFiles> linkedFiles_;
    NodeArena arena_;
    NodeStack local_;
    std::chrono::steady_clock::time_point lastGive_{};  // when this worker last handed over
    size_t reached_ = 0;
    size_t nameBytes_ = 0;
    size_t peakBytes_ = 0;  // the most its nodes, reader and stack held after a read
};

// Worker threads need little stack: the walk keeps its depth and its buffers on the heap.
constexpr size_t kWorkerStack = 256 * 1024;

// The workers of one walk, started by the calling thread: a first few, then more on demand. A
// thread that cannot be started ends the growth; the walk goes on with those that run.
class Crew {
  public:
    Crew(WorkQueue& queue, std::atomic<bool>& stop, unsigned most, const Counting& counting,
         platform::ThreadStart start)
        : queue_(queue), stop_(stop), counting_(counting), slots_(most), start_(std::move(start)) {}
    ~Crew() { Join(); }

    // Starts up to `count` more workers (never more than `most` in all).
    void Start(unsigned count) {
        for (; count > 0 && !Full(); --count) {
            // Everything that may need memory comes before the worker is counted.
            auto worker = std::make_unique<Worker>(queue_, stop_, slots_[crew_.size()], counting_);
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
    void Body(Worker& w) {
        try {
            w.Run();
        } catch (const std::bad_alloc&) {
            OutOfMemory(w.Current());
        }
        std::lock_guard lock(doneMutex_);
        if (--running_ == 0) doneCv_.notify_all();
    }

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

namespace {

// Turns the nodes into records, with room made for all of them at once where memory allows (one
// allocation, no doubling on the way), freeing the nodes as it goes. True when memory ran out.
bool Build(ScanState& state, const ParallelNode& top, const std::string& root, size_t nameBytes,
           const BuildInputs& inputs, const std::function<void()>& yield) {
    try {
        state.Dirs.Reserve(inputs.reached + 1, nameBytes + root.size());
    } catch (const std::bad_alloc&) {
        // BuildRecords makes room as it goes, and stops where there is none.
    }
    try {
        return BuildRecords(state, top, root, yield, inputs);
    } catch (const std::bad_alloc&) {
        return true;
    }
}

}  // namespace

WalkEnd ParallelWalk(ScanState& state, const std::string& root, unsigned workers,
                     const std::function<void()>& yield, ParallelWalkStats* stats,
                     const ParallelGrowth& growth, const platform::ThreadStart& start) {
    if (workers == 0) workers = 1;
    workers = std::min(workers, platform::DirReadersAtOnce());  // more would wait for descriptors

    ParallelNode top;
    top.dir.SetName(root);
    WorkQueue queue(state.StopRequested);
    const unsigned cores = std::max(2u, platform::AvailableCores());
    const unsigned first = std::min(workers, growth.initial ? growth.initial : cores);
    WalkScope scope;
    std::optional<Crew> crew;
    try {
        scope = BeginWalk(state, root);
        if (!state.StopRequested.load(std::memory_order_relaxed)) queue.Push(&top);
        crew.emplace(queue, state.StopRequested, workers,
                     Counting{state.Options, scope, state.Files.get()},
                     start ? start : platform::ThreadStart(platform::StartThread));
    } catch (const std::bad_alloc&) {
        return NoRoomToWalk(state, root);
    }
    try {
        crew->Start(first);
    } catch (const std::bad_alloc&) {
        crew->OutOfMemory(nullptr);
    }
    if (crew->Started() == 0) {
        // Not one thread: the calling thread walks alone.
        const bool outOfMemory = crew->RanOutOfMemory();
        crew.reset();
        WalkEnd end = ScanDir(state, root, yield);
        end.outOfMemory = end.outOfMemory || outOfMemory;  // the path stays empty: the root's
        if (stats) *stats = {};
        return end;
    }
    IdleMeter meter(queue, growth.busyBelow, cores);

    try {
        ShowWalkStatus(state, root);
    } catch (const std::bad_alloc&) {
        crew->OutOfMemory(nullptr);
    }
    // The calling thread serves its front end until the workers are through.
    bool growing = false;
    for (unsigned turn = 0; !crew->Ended(kYieldEvery); ++turn) {
        try {
            yield();
            if (state.StopRequested.load(std::memory_order_relaxed)) queue.Wake();
            // Every fourth slice: a path costs its depth to make, 50,000 levels on a deep chain.
            const platform::DirNode* reading =
                turn % kStatusEvery == 0 ? crew->Reading(turn / kStatusEvery) : nullptr;
            if (reading) ShowWalkStatus(state, NodePath(*reading));
            if (turn % kStatusEvery == 0) crew->Tally(state.Progress);
            if (!crew->Full() && (growing || meter.Idle(crew->Started()))) {
                growing = true;
                crew->Start(std::max(growth.startsPerTurn, 1u));
            }
        } catch (const std::bad_alloc&) {
            crew->OutOfMemory(nullptr);
        }
    }
    crew->Join();
    crew->Tally(state.Progress);

    const auto built = std::chrono::steady_clock::now();
    size_t records = 0, nameBytes = 0;
    crew->Reached(records, nameBytes);
    if (stats) {
        stats->nodeBytes = sizeof(top);
        stats->readerBytes = 0;
        crew->AddStats(*stats);
    }
    // What only the reads needed goes before the records are made, and so do the descriptors.
    crew->ReleaseBuffers();
    std::optional<RepeatFilter> repeats;
    try {
        repeats.emplace(std::max<size_t>(records, 1));
    } catch (const std::bad_alloc&) {
        // Without the filter every directory goes into the exact entered set.
    }
    CloseNodes(top, yield, repeats ? &*repeats : nullptr);
    WalkEnd end;
    if (crew->RanOutOfMemory() && crew->FailedAt()) {
        try {
            end.path = NodePath(*crew->FailedAt());  // before the build frees that node
        } catch (const std::bad_alloc&) {
        }
    }
    std::optional<NodeRelease> release;
    LinkedIndex linked;
    bool cut = false;
    try {
        crew->IndexLinked(linked);
    } catch (const std::bad_alloc&) {
        cut = true;  // some linked files cannot be counted: the walk ends as out of memory
    }
    try {
        release.emplace(crew->Arenas());
    } catch (const std::bad_alloc&) {
        // The nodes are then freed with the arenas only.
    }
    size_t peak = 0;
    BuildInputs inputs{records, repeats ? &*repeats : nullptr, release ? &*release : nullptr,
                       &linked, stats ? &peak : nullptr};
    cut = Build(state, top, root, nameBytes, inputs, yield) || cut;
    if (state.Files) {
        try {
            crew->MergeFiles(*state.Files);
        } catch (const std::bad_alloc&) {
            cut = true;
        }
    }
    if (crew->RanOutOfMemory() || cut) {
        end.outOfMemory = true;
        state.StopRequested = true;
        try {
            if (!crew->FailedAt()) end.path = NodePath(top.dir);
        } catch (const std::bad_alloc&) {
        }
    }
    if (stats) {
        stats->buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
        stats->directories = state.Dirs.size();
        stats->buildPeakBytes = peak;
    }
    return end;
}

}  // namespace talvek
