// The tree walk on several threads, with the very records the sequential walk gives.
//
// ParallelWalk(state, root, workers, yield) is called, like ScanDir, on the front end's thread
// with DirList empty. It starts up to `workers` threads that read directories (each opened relative
// to its parent, read to its end, closed) into a lean tree of nodes, and meanwhile calls `yield` on
// the calling thread every few milliseconds until they have finished; the front end serves its
// events there and may set StopRequested. Then, on the calling thread, it pushes the records, the
// error lines and the total exactly as ScanDir would have: children before their parent,
// subdirectories in the reverse of their listing order, equal sizes (still calling `yield` every 10
// ms). The front end must not start another walk from inside `yield`.
//
// Threads: the workers touch only the nodes, their own readers and StopRequested. Everything
// else in `state` (DirList, the protocol, TotalBytes, DotGenerator, StatusText) is written by
// the calling thread alone; StatusText is set there from the directory a worker is reading.
//
// Stop: every worker ends within one directory entry of StopRequested being set. Every
// directory a worker reached gets its record, with sizes that add up (a directory's tree size
// is its own size plus the tree sizes of its subdirectories that were reached), and the root
// always gets one.
#pragma once

#include "platform/thread.h"
#include "scan/scan_state.h"
#include "scan/walk_end.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace talvek {

// Memory figures of the last parallel walk, for the benchmark.
struct ParallelWalkStats {
    size_t directories = 0;
    size_t nodeBytes = 0;    // the lean tree: nodes and names
    size_t readerBytes = 0;  // all workers' buffers at their largest, together
    // The most each worker held during the walk (its nodes, its reader's buffers and its stack,
    // right after a read), summed over the workers: a huge directory's listing held whole
    // beside its nodes would show here.
    size_t walkPeakBytes = 0;
    // The most the nodes still held, the records made and the build's own sets took together
    // while the records were made (the tree shrinks as they grow).
    size_t buildPeakBytes = 0;
    unsigned workers = 0;  // started
    // When the crew began to grow and when it was full, in seconds after its first workers
    // started (0: it did not grow, or did not fill).
    double grewAfter = 0, fullAfter = 0;
    double buildSeconds = 0;  // making the records from the nodes, after the workers
};

// How the crew grows: it starts with `initial` workers (0: as many as there are cores), and
// starts the rest, up to `workers`, once for 20 ms the workers that had work used less than
// `busyBelow` of a core each while the cores had room: then they wait on the disk, and more of
// them keep more reads in flight. On a hot cache the walk so stays at the core count.
struct ParallelGrowth {
    unsigned initial = 0;
    double busyBelow = 0.5;
    // Once the crew grows, each turn of the calling thread starts at most `startsPerTurn`
    // threads, and none more once `startsFor` has gone by in that turn, until the crew is full:
    // the calling thread serves its front end between turns, and a thread's start can take it
    // milliseconds where the system is short of memory (18 started in one turn stopped a
    // window's loop for 44–70 ms), where it takes 50–200 microseconds otherwise. So the crew
    // is full a turn or two after it begins to grow, and a turn never blocks much longer than
    // `startsFor`.
    unsigned startsPerTurn = 64;
    std::chrono::microseconds startsFor{2000};
    // With at most `fewCores` cores a worker counts as waiting below `busyBelowOnFew` of a
    // core (or `busyBelow`, if higher): there the kernel's own work for a cold read fills much
    // of a core (two cores, cold: two workers use 0.76 of a core each, eight 1.9 cores in all),
    // and under half a core the crew grew after 0.7-1.2 s or not at all. Hot, a reading worker
    // uses a whole core.
    unsigned fewCores = 2;
    double busyBelowOnFew = 0.85;
};

// `start` starts a worker's thread (empty: platform::StartThread; tests inject failures). When a
// start fails no more are tried and the walk goes on with the workers it has; when not even the
// first starts, the calling thread walks alone, as ScanDir.
WalkEnd ParallelWalk(ScanState& state, const std::string& root, unsigned workers,
                     const std::function<void()>& yield, ParallelWalkStats* stats = nullptr,
                     const ParallelGrowth& growth = {}, const platform::ThreadStart& start = {});

}  // namespace talvek
