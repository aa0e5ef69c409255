// Threads on Windows: CreateThread, the stack size being the reservation.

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

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
    if (impl_) Join();
}

Thread::Thread(Thread&&) noexcept = default;

int Thread::Start(std::function<void()> body, size_t stackBytes) {
    if (impl_->handle) return ERROR_INVALID_PARAMETER;
    impl_->body = std::move(body);
    impl_->handle = CreateThread(nullptr, stackBytes, &Impl::Run, impl_.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (impl_->handle) return 0;
    impl_->body = nullptr;
    return static_cast<int>(GetLastError());
}

void Thread::Join() {
    if (!impl_->handle) return;
    WaitForSingleObject(impl_->handle, INFINITE);
    CloseHandle(impl_->handle);
    impl_->handle = nullptr;
}

}  // namespace talvek::platform
