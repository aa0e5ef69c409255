// The terminal, the stopping signals and the standard streams, for talvek-cli.

#include "platform/platform.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace talvek::platform {

namespace {

std::atomic<bool>* g_stopFlag = nullptr;
std::atomic<int> g_signal{0};
pthread_t g_writer;  // the thread that set the handlers up: it writes the rows

constexpr size_t kUntilInterruptPiece = size_t{64} << 10;

void OnStopSignal(int sig) {
    const int saved = errno;
    int none = 0;
    g_signal.compare_exchange_strong(none, sig);  // the first signal names the exit status
    if (g_stopFlag) g_stopFlag->store(true);      // lock-free, so safe in a handler
    // The kernel hands a process signal to any thread; the writer must get it too, so that a
    // write it is blocked in ends now instead of when the reader drains the pipe.
    if (!pthread_equal(pthread_self(), g_writer)) pthread_kill(g_writer, sig);
    errno = saved;
}

// Without SA_RESTART a signal ends a blocked write early; the loop then goes on unless `stop`.
int WriteAll(int fd, std::string_view bytes, bool stopOnSignal) {
    while (!bytes.empty()) {
        if (stopOnSignal && g_signal.load() != 0) return 0;
        const size_t piece =
            stopOnSignal ? std::min(bytes.size(), kUntilInterruptPiece) : bytes.size();
        const ssize_t n = write(fd, bytes.data(), piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void StopOnInterrupt(std::atomic<bool>* flag) {
    static_assert(std::atomic<bool>::is_always_lock_free);
    static_assert(std::atomic<int>::is_always_lock_free);
    g_stopFlag = flag;
    g_writer = pthread_self();
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    // A hang-up or termination ignored from the start (nohup) stays ignored.
    for (int sig : {SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    }
}

int InterruptSignal() { return g_signal.load(); }

int WriteOut(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes, false); }
int WriteErr(std::string_view bytes) { return WriteAll(STDERR_FILENO, bytes, false); }
int WriteOutUntilInterrupt(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes, true); }

}  // namespace talvek::platform
