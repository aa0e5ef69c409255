#include "scan/parallel_walk.h"

#include "platform/thread.h"
#include "scan/exclusions.h"
#include "scan/parallel_crew.h"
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
constexpr unsigned kStatusEvery = 4;  // slices between two updates of the status line

// One parallel walk, in the order it runs: the crew starts, the calling thread serves its
// front end while the workers read, then the nodes become records.
class ParallelRun {
  public:
    ParallelRun(ScanState& state, const std::string& root, const std::function<void()>& yield,
                ParallelWalkStats* stats)
        : state_(state), root_(root), yield_(yield), stats_(stats), queue_(state.StopRequested) {
        top_.dir.SetName(root);
    }

    // False when not one worker started (the walk is then the calling thread's).
    bool Start(unsigned workers, const ParallelGrowth& growth, const platform::ThreadStart& start) {
        growth_ = growth;
        cores_ = std::max(2u, platform::AvailableCores());
        scope_ = BeginWalk(state_, root_);
        if (!state_.StopRequested.load(std::memory_order_relaxed)) queue_.Push(&top_);
        if (state_.Files) sharedFiles_.emplace(state_.Files->largest().keep());
        crew_.emplace(queue_, state_.StopRequested, workers,
                      Counting{state_.Options, scope_, state_.Files.get(),
                               state_.Files ? state_.DirMains.get() : nullptr,
                               sharedFiles_ ? &*sharedFiles_ : nullptr},
                      start ? start : platform::ThreadStart(platform::StartThread));
        const unsigned first = std::min(workers, growth.initial ? growth.initial : cores_);
        if (RanOutOfMemory([&] { crew_->Start(first); })) OutOfMemory();
        return crew_->Started() > 0;
    }

    // Not one thread: the calling thread walks alone, as ScanDir.
    WalkEnd Alone() {
        const bool outOfMemory = crew_->RanOutOfMemory();
        crew_.reset();
        WalkEnd end = ScanDir(state_, root_, yield_);
        end.outOfMemory = end.outOfMemory || outOfMemory;  // the path stays empty: the root's
        if (stats_) *stats_ = {};
        return end;
    }

    // The calling thread serves its front end until the workers are through, and grows the crew
    // while they wait on the disk.
    void Serve() {
        const double busyBelow = cores_ <= growth_.fewCores
                                     ? std::max(growth_.busyBelow, growth_.busyBelowOnFew)
                                     : growth_.busyBelow;
        IdleMeter meter(queue_, busyBelow, cores_);
        if (RanOutOfMemory([&] { ShowWalkStatus(state_, root_); })) OutOfMemory();
        bool growing = false;
        const auto began = std::chrono::steady_clock::now();
        auto since = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        };
        for (unsigned turn = 0; !crew_->Ended(kYieldEvery); ++turn) {
            const bool out = RanOutOfMemory([&] {
                yield_();
                if (state_.StopRequested.load(std::memory_order_relaxed)) queue_.Wake();
                // Every fourth slice: a path costs its depth to make, 50,000 levels on a chain.
                const platform::DirNode* reading =
                    turn % kStatusEvery == 0 ? crew_->Reading(turn / kStatusEvery) : nullptr;
                if (reading) ShowWalkStatus(state_, NodePath(*reading));
                if (turn % kStatusEvery == 0) crew_->Tally(state_.Progress);
                if (!crew_->Full() && (growing || meter.Idle(crew_->Started()))) {
                    if (!growing) grewAt_ = since();
                    growing = true;
                    crew_->Start(std::max(growth_.startsPerTurn, 1u), growth_.startsFor);
                    if (crew_->Full()) fullAt_ = since();
                }
            });
            if (out) OutOfMemory();
        }
        crew_->Join();
        crew_->Tally(state_.Progress);
    }

    // The records from the nodes, freeing the nodes as they go.
    WalkEnd Finish() {
        const auto built = std::chrono::steady_clock::now();
        size_t records = 0, nameBytes = 0;
        crew_->Reached(records, nameBytes);
        if (stats_) {
            stats_->nodeBytes = sizeof(top_);
            stats_->readerBytes = 0;
            crew_->AddStats(*stats_);
        }
        // What only the reads needed goes before the records are made, and so do descriptors;
        // the heap gives what the workers freed back to the system, for the records to use.
        crew_->ReleaseBuffers();
        platform::TrimFreedHeap();
        std::optional<RepeatFilter> repeats;  // without it every directory goes into the exact set
        RanOutOfMemory([&] { repeats.emplace(std::max<size_t>(records, 1)); });
        CloseNodes(top_, yield_, repeats ? &*repeats : nullptr);
        if (crew_->RanOutOfMemory() && crew_->FailedAt())  // before the build frees that node
            RanOutOfMemory([&] { end_.path = NodePath(*crew_->FailedAt()); });
        LinkedIndex linked;
        // Linked files that cannot all be found: the walk ends as out of memory.
        if (RanOutOfMemory([&] { crew_->IndexLinked(linked); })) cut_ = true;
        NodeMains mains;
        if (state_.Files && state_.DirMains && RanOutOfMemory([&] { crew_->IndexMains(mains); }))
            cut_ = true;
        std::optional<NodeRelease> release;  // without it the nodes go with the arenas only
        RanOutOfMemory([&] { release.emplace(crew_->Arenas()); });
        size_t peak = 0;
        const BuildInputs inputs{records,
                                 repeats ? &*repeats : nullptr,
                                 release ? &*release : nullptr,
                                 &linked,
                                 stats_ ? &peak : nullptr,
                                 state_.Files && state_.DirMains ? &mains : nullptr};
        // Room for every record at once where memory allows (no doubling on the way); the
        // build makes room as it goes otherwise, and stops where there is none.
        RanOutOfMemory([&] { state_.Dirs.Reserve(records + 1, nameBytes + root_.size()); });
        bool cut = true;  // not even the root's record: cut
        RanOutOfMemory([&] { cut = BuildRecords(state_, top_, root_, yield_, inputs); });
        if (state_.Files && RanOutOfMemory([&] {
                crew_->MergeFiles(*state_.Files);
                state_.Files->Merge(*sharedFiles_);
            }))
            cut_ = true;
        if (cut || cut_ || crew_->RanOutOfMemory()) EndCut();
        if (stats_) {
            stats_->buildSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
            stats_->directories = state_.Dirs.size();
            stats_->buildPeakBytes = peak;
            stats_->grewAfter = grewAt_;
            stats_->fullAfter = fullAt_;
        }
        return end_;
    }

  private:
    // The one place the walk decides the cut while the workers run: every worker stops.
    void OutOfMemory() { crew_->OutOfMemory(nullptr); }

    // The walk ran out of memory somewhere: it ends as a stop, at the node that failed or at
    // the root.
    void EndCut() {
        end_.outOfMemory = true;
        state_.StopRequested = true;
        if (!crew_->FailedAt()) RanOutOfMemory([&] { end_.path = NodePath(top_.dir); });
    }

    ScanState& state_;
    const std::string& root_;
    const std::function<void()>& yield_;
    ParallelWalkStats* stats_;
    ParallelGrowth growth_;
    unsigned cores_ = 1;
    ParallelNode top_;
    WorkQueue queue_;
    WalkScope scope_;
    std::optional<SharedLargest> sharedFiles_;  // the workers' largest files, when tallied
    std::optional<Crew> crew_;
    WalkEnd end_;
    bool cut_ = false;
    double grewAt_ = 0, fullAt_ = 0;  // seconds into Serve, for the figures
};

}  // namespace

WalkEnd ParallelWalk(ScanState& state, const std::string& root, unsigned workers,
                     const std::function<void()>& yield, ParallelWalkStats* stats,
                     const ParallelGrowth& growth, const platform::ThreadStart& start) {
    if (workers == 0) workers = 1;
    workers = std::min(workers, platform::DirReadersAtOnce());  // more would wait for descriptors
    ParallelRun run(state, root, yield, stats);
    bool started = false;
    if (RanOutOfMemory([&] { started = run.Start(workers, growth, start); }))
        return NoRoomToWalk(state, root);
    if (!started) return run.Alone();
    run.Serve();
    return run.Finish();
}

}  // namespace talvek
