// Threads on POSIX: pthread_create with a stack size in its attributes. A lower priority is a
// higher nice value, which Linux keeps per thread (setpriority on the thread's id); any thread
// may raise its own without privilege.

#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

namespace talvek::platform {

const int kOutOfMemory = ENOMEM;

namespace {

// Nice values a step below the starting thread: a weight about a third of its own, so that it
// gets a core back at once when it wakes, while workers that have the cores to themselves keep
// them.
constexpr int kBelowSteps = 5;
constexpr int kLowestNice = 19;

int OwnNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : 0;
}

}  // namespace

struct Thread::Impl {
    pthread_t id{};
    bool started = false;
    std::function<void()> body;
    std::optional<int> nice;  // taken before the body runs; none: the starting thread's

    static void* Run(void* self) {
        Impl& impl = *static_cast<Impl*>(self);
        if (impl.nice) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), *impl.nice);
        impl.body();
        return nullptr;
    }
};

int CurrentThreadPriority() { return -OwnNice(); }

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
    if (impl_) Join();
}

Thread::Thread(Thread&&) noexcept = default;

int Thread::Start(std::function<void()> body, size_t stackBytes, ThreadPriority priority) {
    if (impl_->started) return EINVAL;
    impl_->body = std::move(body);
    impl_->nice.reset();
    if (priority == ThreadPriority::Below)
        impl_->nice = std::min(OwnNice() + kBelowSteps, kLowestNice);
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr)) return e;
    int e = pthread_attr_setstacksize(&attr, std::max<size_t>(stackBytes, PTHREAD_STACK_MIN));
    if (e == 0) e = pthread_create(&impl_->id, &attr, &Impl::Run, impl_.get());
    pthread_attr_destroy(&attr);
    impl_->started = e == 0;
    if (e != 0) impl_->body = nullptr;
    return e;
}

void Thread::Join() {
    if (!impl_->started) return;
    pthread_join(impl_->id, nullptr);
    impl_->started = false;
}

}  // namespace talvek::platform
