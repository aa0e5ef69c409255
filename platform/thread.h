// Threads with a stack size of the caller's choosing, and the process running out of resources.
//
// std::thread gives every thread the default stack (8 MiB under a usual `ulimit -s`), which a
// low address-space limit cannot afford many times, and throws when a start fails. Here a start
// that fails is a value, so that a walk can go on with the threads it has.
//
// A walk's workers run a step below the thread that starts them. They are CPU-bound when the
// tree is cached, and there may be more of them than cores: at one priority the scheduler lets
// a window's thread, which sleeps between short turns, wait tens of milliseconds in a run queue
// behind them. A step below, it takes a core from a worker as soon as it wakes; the workers
// lose nothing while that thread sleeps, which is nearly always.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace talvek::platform {

// The system's error code for memory that ran out (ENOMEM, ERROR_NOT_ENOUGH_MEMORY).
extern const int kOutOfMemory;

enum class ThreadPriority {
    Default,  // as the system starts a thread: POSIX the starter's nice value, Windows normal
    Below,    // a step below the starter: POSIX a nice value 5 higher, Windows one level lower
};

// Stacks for up to `count` threads in one mapping, each with a guard page below it, so that a
// thread started on one maps nothing. Mapping a stack and protecting its guard take the
// process's memory-map lock for writing, which every thread's page faults may then wait for: a
// window's thread that starts more workers while others run could sleep tens of milliseconds
// there. Made by the starting thread and used by it alone; it must outlive every thread started
// on it (join them first). Windows keeps its own stacks: the pool holds none there, and holds
// none where the mapping fails (threads then start as without it).
class ThreadStacks {
  public:
    ThreadStacks(size_t count, size_t stackBytes);
    ~ThreadStacks();
    ThreadStacks(const ThreadStacks&) = delete;
    ThreadStacks& operator=(const ThreadStacks&) = delete;

    // Whether `p` lies in one of the stacks (their guard pages too).
    bool Holds(const void* p) const;

  private:
    friend class Thread;
    // The lowest address of a stack not given out yet, of at least `stackBytes`; nullptr when
    // none is left or they are smaller.
    void* Take(size_t stackBytes);

    char* base_ = nullptr;
    size_t count_ = 0;
    size_t stride_ = 0;  // a guard page and a stack
    size_t stackBytes_ = 0;
    size_t next_ = 0;
};

class Thread {
  public:
    Thread();
    ~Thread();  // joins a thread still running
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) = delete;

    // Runs `body` on a new thread with a stack of at least `stackBytes`. Returns 0, or the
    // system's error code when the thread could not be started (then nothing runs). May throw
    // std::bad_alloc. A priority the system refuses leaves the thread at the default one: it is
    // a preference, never a reason not to run. With `stacks`, the thread runs on one of theirs
    // while any is left, else on a stack of its own.
    int Start(std::function<void()> body, size_t stackBytes,
              ThreadPriority priority = ThreadPriority::Default, ThreadStacks* stacks = nullptr);
    // Waits for a started thread to end; nothing when none was started.
    void Join();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How a walk starts its threads (a step below the caller); tests put a failing one in its place.
using ThreadStart = std::function<int(Thread&, std::function<void()>, size_t stackBytes)>;
inline int StartThread(Thread& thread, std::function<void()> body, size_t stackBytes,
                       ThreadStacks* stacks = nullptr) {
    return thread.Start(std::move(body), stackBytes, ThreadPriority::Below, stacks);
}

// The calling thread's scheduling priority, higher running first: POSIX its nice value negated,
// Windows GetThreadPriority's value. Only comparable with another thread's on the same system.
int CurrentThreadPriority();

}  // namespace talvek::platform
