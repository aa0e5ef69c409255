// Threads with a stack size of the caller's choosing, and the process running out of resources.
//
// std::thread gives every thread the default stack (8 MiB under a usual `ulimit -s`), which a
// low address-space limit cannot afford many times, and throws when a start fails. Here a start
// that fails is a value, so that a walk can go on with the threads it has.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace talvek::platform {

// The system's error code for memory that ran out (ENOMEM, ERROR_NOT_ENOUGH_MEMORY).
extern const int kOutOfMemory;

class Thread {
  public:
    Thread();
    ~Thread();  // joins a thread still running
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) = delete;

    // Runs `body` on a new thread with a stack of at least `stackBytes`. Returns 0, or the
    // system's error code when the thread could not be started (then nothing runs). May throw
    // std::bad_alloc.
    int Start(std::function<void()> body, size_t stackBytes);
    // Waits for a started thread to end; nothing when none was started.
    void Join();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How a walk starts its threads; tests put a failing one in its place.
using ThreadStart = std::function<int(Thread&, std::function<void()>, size_t stackBytes)>;
inline int StartThread(Thread& thread, std::function<void()> body, size_t stackBytes) {
    return thread.Start(std::move(body), stackBytes);
}

}  // namespace talvek::platform
