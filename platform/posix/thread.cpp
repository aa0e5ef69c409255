// Threads on POSIX: pthread_create with a stack size in its attributes.

#include "platform/thread.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace talvek::platform {

const int kOutOfMemory = ENOMEM;

struct Thread::Impl {
    pthread_t id{};
    bool started = false;
    std::function<void()> body;

    static void* Run(void* self) {
        static_cast<Impl*>(self)->body();
        return nullptr;
    }
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
    if (impl_) Join();
}

Thread::Thread(Thread&&) noexcept = default;

int Thread::Start(std::function<void()> body, size_t stackBytes) {
    if (impl_->started) return EINVAL;
    impl_->body = std::move(body);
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
