// One worker of the parallel walk (parallel_walk.h). It takes directories from its own stack,
// or from the shared queue when that is empty, reads each whole with its DirReader, counts its
// files through the file step (record_builder.h) into the node, and makes the node's
// subdirectories in its arena, the first listed on top of its stack.
//
// Threads: Run is the worker's thread. The calling thread reads the slot while it runs, and the
// rest (nodes, arena, linked files, figures) only once the thread has been joined.
#pragma once

#include "platform/platform.h"
#include "scan/exclusions.h"
#include "scan/node_arena.h"
#include "scan/parallel_queue.h"
#include "scan/parallel_tree.h"
#include "scan/record_builder.h"
#include "scan/walk.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvek {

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
    DirKinds* dirMains = nullptr;      // given with `files`: each worker notes its nodes' mains
    SharedLargest* largest = nullptr;  // and offers its files here (with `files`)
};

// A reader's options, with the waiting workers to help with a huge directory.
inline platform::ReadOptions ReadOptionsSharedWith(WorkQueue& queue, const WalkScope& scope) {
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
          exclusions_(counting.options.excludes),
          tally_(counting.files ? std::optional<FileTally>(std::in_place, counting.files->start(),
                                                           counting.files->largest().keep())
                                : std::nullopt),
          step_(counting.options, tally_ ? &*tally_ : nullptr) {
        if (tally_ && counting.dirMains) dirFiles_.kinds = &kinds_.emplace(*counting.dirMains);
        if (tally_) tally_->ShareLargest(counting.largest);
    }

    void Run();

    size_t ArenaBytes() const { return arena_.MemoryBytes(); }
    size_t PeakBytes() const { return peakBytes_; }
    NodeArena& Arena() { return arena_; }
    std::vector<LinkedFiles>& Linked() { return linkedFiles_; }
    NodeMains& Mains() { return mains_; }
    const std::optional<FileTally>& Files() const { return tally_; }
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
    void Tally(const ParallelNode& n);
    void Read(ParallelNode& n);
    // Counts the files of the reader's part into `n` and its subdirectories into `dirs`;
    // returns how many subdirectories it has (their name bytes in partNames_).
    uint32_t ReadPart(ParallelNode& n, bool first, uint32_t& dirs);
    // Fills `space` with the subdirectories of `n` in the reader's part.
    ParallelNode* MakeChildren(ParallelNode& n, NodeArena::Space space);
    // Marks the entries of `n` that the exclusions leave out (`first`: of its first part).
    void Exclude(const ParallelNode& n, std::span<const platform::DirCursor::Entry> entries,
                 bool first);
    // The names of the linked files from `from` on, copied out of the part's listing (only
    // when files are tallied): they go with the next part.
    void KeepLinkedNames(size_t from);
    void KeepLinked(ParallelNode& n);

    WorkQueue& queue_;
    const std::atomic<bool>& stop_;
    WorkerSlot& slot_;
    std::optional<platform::DirReader> reader_;  // until ReleaseBuffers
    const Counting& counting_;
    Exclusions exclusions_;
    std::optional<FileTally> tally_;  // the worker's tally of files, when files are tallied
    FileStep step_;
    FileStep::Files dirFiles_;         // the directory being read: its files so far
    std::optional<KindGather> kinds_;  // when the walk keeps main kinds: its own files
    NodeMains mains_;                  // and the main of each node read
    std::string linkedNames_;     // the names of dirFiles_.linked in order, when files are tallied
    std::vector<char> excluded_;  // per entry of the last read, when there are exclusions
    std::string relative_;
    size_t partNames_ = 0;    // name bytes of the subdirectories in the reader's part
    uint64_t partFiles_ = 0;  // files of the directory being read, for the tally
    // Kept until the walk returns, as the nodes are.
    std::vector<LinkedFiles> linkedFiles_;
    NodeArena arena_;
    NodeStack local_;
    std::chrono::steady_clock::time_point lastGive_{};  // when this worker last handed over
    size_t reached_ = 0;
    size_t nameBytes_ = 0;
    size_t peakBytes_ = 0;  // the most its nodes, reader and stack held after a read
};

}  // namespace talvek
