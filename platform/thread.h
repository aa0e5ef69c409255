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

class Thread {
  public:
    Thread();
    ~Thread();  // joins a thread still running
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) = delete;

    // Runs `body` on a new thread with a stack of at least `stackBytes`. Returns 0, or the
    // system's error code when the thread could not be started (then nothing runs). May throw
    // std::bad_alloc. A priority the system refuses leaves the thread at the default one: it is
    // a preference, never a reason not to run.
    int Start(std::function<void()> body, size_t stackBytes,
              ThreadPriority priority = ThreadPriority::Default);
    // Waits for a started thread to end; nothing when none was started.
    void Join();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How a walk starts its threads (a step below the caller); tests put a failing one in its place.
using ThreadStart = std::function<int(Thread&, std::function<void()>, size_t stackBytes)>;
inline int StartThread(Thread& thread, std::function<void()> body, size_t stackBytes) {
    return thread.Start(std::move(body), stackBytes, ThreadPriority::Below);
}

// The calling thread's scheduling priority, higher running first: POSIX its nice value negated,
// Windows GetThreadPriority's value. Only comparable with another thread's on the same system.
int CurrentThreadPriority();

}  // namespace talvek::platform
