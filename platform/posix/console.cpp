// The terminal, the stopping signals and the standard streams, for talvek-cli.

#include "platform/line_piece.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/posix/write_fd.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace talvek::platform {

namespace {

std::atomic<bool>* g_stopFlag = nullptr;
std::atomic<int> g_signal{0};

// Threads inside a stoppable write (their kernel thread ids; 0 is a free place). The kernel
// hands a process signal to any thread; each of these must get it too, so that a wait it is in
// ends now instead of when the reader drains the pipe.
constexpr int kWriterPlaces = 16;
std::atomic<pid_t> g_writers[kWriterPlaces];

constexpr size_t kPiece = size_t{64} << 10;

void OnStopSignal(int sig) {
    const int saved = errno;
    int none = 0;
    // The first signal names the exit status and is passed on; passing on every one would send
    // the signal back and forth between two writers.
    const bool first = g_signal.compare_exchange_strong(none, sig);
    if (g_stopFlag) g_stopFlag->store(true);  // lock-free, so safe in a handler
    if (first) {
        const pid_t self = gettid();
        for (const auto& w : g_writers)
            if (const pid_t t = w.load(); t != 0 && t != self) tgkill(getpid(), t, sig);
    }
    errno = saved;
}

// This thread among the writers for as long as it lives, with the stop signals held off
// except while it waits for the descriptor, so that a signal that comes at any moment ends the
// wait: one that came before the wait is pending and ends it at once.
class StoppableWriter {
  public:
    StoppableWriter() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
        pthread_sigmask(SIG_BLOCK, &stops, &before_);
        waiting_ = before_;
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waiting_, sig);
        const pid_t self = gettid();
        for (auto& w : g_writers) {
            pid_t free = 0;
            if (w.compare_exchange_strong(free, self)) {
                place_ = &w;
                break;
            }
        }
    }
    ~StoppableWriter() {
        if (place_) place_->store(0);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    StoppableWriter(const StoppableWriter&) = delete;
    StoppableWriter& operator=(const StoppableWriter&) = delete;
    // Until `fd` takes bytes: 0, kInterrupted, or the error of the wait.
    int WaitFor(int fd) const {
        for (;;) {
            if (g_signal.load() != 0) return kInterrupted;
            pollfd p{fd, POLLOUT, 0};
            if (ppoll(&p, 1, nullptr, &waiting_) >= 0) return 0;  // an error shows in the write
            if (errno != EINTR) return errno;
        }
    }

  private:
    sigset_t before_, waiting_;
    std::atomic<pid_t>* place_ = nullptr;
};

int WritePlain(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

namespace posix {

int WriteFd(int fd, std::string_view bytes, bool stopOnSignal, bool wholeLines) {
    if (!stopOnSignal) return WritePlain(fd, bytes);
    // A regular file or a disk takes every write at once; anything else may make it wait.
    struct stat st;
    const bool mayWait = fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    const size_t most = mayWait ? PIPE_BUF : kPiece;
    std::optional<StoppableWriter> writer;
    if (mayWait) writer.emplace();
    while (!bytes.empty()) {
        if (g_signal.load() != 0) return kInterrupted;
        if (writer)
            if (const int e = writer->WaitFor(fd); e != 0) return e;
        const size_t piece = wholeLines ? LinePiece(bytes, most) : std::min(bytes.size(), most);
        const ssize_t n = write(fd, bytes.data(), piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace posix

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void StopOnInterrupt(std::atomic<bool>* flag) {
    static_assert(std::atomic<bool>::is_always_lock_free);
    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<pid_t>::is_always_lock_free);
    g_stopFlag = flag;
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

int WriteOut(std::string_view bytes) { return WritePlain(STDOUT_FILENO, bytes); }
int WriteErr(std::string_view bytes) { return WritePlain(STDERR_FILENO, bytes); }
int WriteOutUntilInterrupt(std::string_view bytes) {
    const int e = posix::WriteFd(STDOUT_FILENO, bytes, true, true);
    return e == kInterrupted ? 0 : e;
}

}  // namespace talvek::platform
