// One piece of work on a thread of its own while the key loop goes on: started, looked at
// without waiting, dropped by a flag the work reads.
//
// A piece dropped (by Drop or by the next Start) is told to stop and not waited for: its result
// is never looked at, and it ends in its own time (a listing of 100,000 entries may take a
// moment to see the flag). The work must therefore own what it reads. All pieces still running
// are waited for when the Background goes.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace talvek::tui {

template <class T>
class Background {
  public:
    Background() = default;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() {
        Drop();
        for (Piece& p : dropped_) p.result.wait();
    }

    // Runs `work(stop)`; a piece still running is dropped.
    void Start(std::function<T(const std::atomic<bool>&)> work) {
        Drop();
        current_.stop = std::make_unique<std::atomic<bool>>(false);
        current_.result =
            std::async(std::launch::async, std::move(work), std::cref(*current_.stop));
    }
    // Started and not taken yet.
    bool Busy() const { return current_.result.valid(); }
    // The result once the work is done; nullopt while it runs (or when nothing runs).
    std::optional<T> Take() {
        if (!current_.result.valid() || !Ready(current_)) return std::nullopt;
        return current_.result.get();
    }
    // Tells the piece running to stop and forgets it.
    void Drop() {
        std::erase_if(dropped_, [](const Piece& p) { return Ready(p); });
        if (!current_.result.valid()) return;
        *current_.stop = true;
        dropped_.push_back(std::move(current_));
        current_ = {};
    }

  private:
    struct Piece {
        std::unique_ptr<std::atomic<bool>> stop;
        std::future<T> result;
    };
    static bool Ready(const Piece& p) {
        return p.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    Piece current_;
    std::vector<Piece> dropped_;
};

}  // namespace talvek::tui
