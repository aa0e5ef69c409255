#include "ui/stoppable_job.h"

#include <chrono>
#include <utility>

namespace talvek::ui {

StoppableJob::~StoppableJob() {
    Stop();
    WaitAll();
}

void StoppableJob::Start(QObject* receiver, Work work, std::function<void()> done) {
    Stop();
    Reap();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    // `done` is checked on the receiver's thread, where generation_ changes: a stop between the
    // work's end and the queued call still drops it.
    auto finish = [this, generation = ++generation_, done = std::move(done)] {
        if (generation != generation_) return;
        running_ = false;
        done();
    };
    works_.push_back(std::async(std::launch::async, [receiver, stop = stop_, work = std::move(work),
                                                     finish = std::move(finish)]() mutable {
        work(*stop);
        if (!stop->load())
            QMetaObject::invokeMethod(receiver, std::move(finish), Qt::QueuedConnection);
    }));
}

void StoppableJob::Stop() {
    if (stop_) {
        stop_->store(true);
        stop_->notify_all();  // for work that waits on the flag
    }
    stop_.reset();
    ++generation_;
    running_ = false;
}

// The works that are over leave the list, so that it holds only those still stopping.
void StoppableJob::Reap() {
    std::erase_if(works_, [](std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

void StoppableJob::WaitAll() {
    for (std::future<void>& f : works_) f.wait();
    works_.clear();
}

}  // namespace talvek::ui
