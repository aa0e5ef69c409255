// The terminal and Ctrl-C, for talvek-cli.

#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace talvek::platform {

namespace {

std::atomic<bool>* g_stopFlag = nullptr;
volatile sig_atomic_t g_interrupted = 0;

void OnSigint(int) {
    g_interrupted = 1;
    if (g_stopFlag) g_stopFlag->store(true);  // lock-free, so safe in a handler
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void StopOnInterrupt(std::atomic<bool>* flag) {
    static_assert(std::atomic<bool>::is_always_lock_free);
    g_stopFlag = flag;
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

bool Interrupted() { return g_interrupted != 0; }

void WriteOut(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }
void WriteErr(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

}  // namespace talvek::platform
