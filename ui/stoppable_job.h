// Work for the details pane off the window's thread, which a newer request replaces.
//
// A new selection must not wait for the listing or walk of the old one: Start raises the running
// work's stop flag and lets it end by itself (the engine's calls poll it), then starts the new
// work at once. Only the latest work's `done` runs, on the receiver's thread from its event loop;
// a stopped one's is dropped. The destructor stops every work still running and waits for it,
// so nothing outlives the owner.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace talvek::ui {

class StoppableJob {
  public:
    using Work = std::function<void(const std::atomic<bool>& stop)>;

    StoppableJob() = default;
    StoppableJob(const StoppableJob&) = delete;
    StoppableJob& operator=(const StoppableJob&) = delete;
    ~StoppableJob();

    // Stops the running work, then runs `work` on a thread of its own and `done` on `receiver`'s
    // thread (not at all when Stop or Start came first, or the receiver is gone).
    void Start(QObject* receiver, Work work, std::function<void()> done);
    // Stops the running work without waiting for it; its `done` will not run.
    void Stop();
    // Whether the latest work is still running (its `done` not yet run).
    bool Running() const { return running_; }
    // Until every work started is over (for tests and the destructor).
    void WaitAll();

  private:
    void Reap();
    std::shared_ptr<std::atomic<bool>> stop_;
    std::vector<std::future<void>> works_;
    unsigned generation_ = 0;
    bool running_ = false;
};

}  // namespace talvek::ui
