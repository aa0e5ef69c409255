// Threads on Windows: CreateThread, the stack size being the reservation. A thread to run below
// its starter is created suspended and given its priority before it runs a line.

#include "platform/thread.h"

#include <windows.h>

namespace talvek::platform {

const int kOutOfMemory = ERROR_NOT_ENOUGH_MEMORY;

struct Thread::Impl {
    HANDLE handle = nullptr;
    std::function<void()> body;

    static DWORD WINAPI Run(LPVOID self) {
        static_cast<Impl*>(self)->body();
        return 0;
    }
};

int CurrentThreadPriority() { return GetThreadPriority(GetCurrentThread()); }

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
    if (impl_) Join();
}

Thread::Thread(Thread&&) noexcept = default;

int Thread::Start(std::function<void()> body, size_t stackBytes, ThreadPriority priority) {
    if (impl_->handle) return ERROR_INVALID_PARAMETER;
    impl_->body = std::move(body);
    const bool below = priority == ThreadPriority::Below;
    impl_->handle =
        CreateThread(nullptr, stackBytes, &Impl::Run, impl_.get(),
                     STACK_SIZE_PARAM_IS_A_RESERVATION | (below ? CREATE_SUSPENDED : 0), nullptr);
    if (!impl_->handle) {
        impl_->body = nullptr;
        return static_cast<int>(GetLastError());
    }
    if (below) {
        // New threads start at normal whatever their starter's level: one level under the
        // starter's (BELOW_NORMAL under NORMAL), the starter's own from LOWEST down.
        const int own = GetThreadPriority(GetCurrentThread());
        int level = THREAD_PRIORITY_BELOW_NORMAL;
        if (own != THREAD_PRIORITY_ERROR_RETURN)
            level = own > THREAD_PRIORITY_HIGHEST  ? THREAD_PRIORITY_HIGHEST
                    : own > THREAD_PRIORITY_LOWEST ? own - 1
                                                   : own;
        SetThreadPriority(impl_->handle, level);
        ResumeThread(impl_->handle);
    }
    return 0;
}

void Thread::Join() {
    if (!impl_->handle) return;
    WaitForSingleObject(impl_->handle, INFINITE);
    CloseHandle(impl_->handle);
    impl_->handle = nullptr;
}

}  // namespace talvek::platform
