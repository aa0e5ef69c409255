// One piece of work on a thread of its own while the key loop goes on: started, looked at
// without waiting, stopped by a flag the work reads.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace talvek::tui {

template <class T>
class Background {
  public:
    Background() = default;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() { Stop(); }

    // Runs `work(stop)`; a piece still running is stopped first (and waited for).
    void Start(std::function<T(const std::atomic<bool>&)> work) {
        Stop();
        stop_ = std::make_unique<std::atomic<bool>>(false);
        result_ = std::async(std::launch::async, std::move(work), std::cref(*stop_));
    }
    // Started and not taken yet.
    bool Busy() const { return result_.valid(); }
    // The result once the work is done; nullopt while it runs (or when nothing runs).
    std::optional<T> Take() {
        if (!result_.valid() ||
            result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::nullopt;
        return result_.get();
    }
    // Asks the work to stop, waits for it and drops its result.
    void Stop() {
        if (!result_.valid()) return;
        *stop_ = true;
        result_.wait();
        result_ = {};
    }

  private:
    std::unique_ptr<std::atomic<bool>> stop_;
    std::future<T> result_;
};

}  // namespace talvek::tui
