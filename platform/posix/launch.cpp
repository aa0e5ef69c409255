#include "platform/posix/launch.h"

#include <fcntl.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace talvek::platform::posix {

std::string FindProgram(std::string_view name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string_view::npos) return std::string(name);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        const std::string candidate =
            (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) return {};
        dirs.remove_prefix(colon + 1);
    }
}

namespace {

// What the watcher tells the caller through the status pipe.
struct Message {
    enum Kind : int { Failed, Started, Exited } kind;
    int value;  // errno for Failed, the wait status for Exited
};

// Everything the processes after fork need, made before it.
struct Prepared {
    std::string program;
    std::vector<char*> argv;
    const char* dir;  // nullptr: stay
    bool quiet;
    sigset_t noSignals;
};

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The helper itself: a fresh signal state, no terminal input, then exec. On failure the errno
// goes to `execFd` (closed by a successful exec).
[[noreturn]] void BecomeHelper(const Prepared& p, int execFd) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    sigprocmask(SIG_SETMASK, &p.noSignals, nullptr);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        if (p.quiet) dup2(null, STDOUT_FILENO);
        if (null > STDERR_FILENO) close(null);
    }
    int error = 0;
    if (p.dir != nullptr && chdir(p.dir) != 0) error = errno;
    if (error == 0) {
        execve(p.program.c_str(), p.argv.data(), environ);
        error = errno;
    }
    WriteAll(execFd, &error, sizeof error);
    _exit(127);
}

// The watcher: starts the helper in a new session, reports whether exec worked and, when asked,
// how the helper ended.
[[noreturn]] void BecomeWatcher(const Prepared& p, LaunchWait wait, int statusFd) {
    signal(SIGPIPE, SIG_IGN);  // the caller may stop listening; the helper must not suffer
    signal(SIGCHLD, SIG_DFL);  // an ignored SIGCHLD would reap the helper before waitpid
    setsid();
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        const Message m{Message::Failed, errno};
        WriteAll(statusFd, &m, sizeof m);
        _exit(0);
    }
    const pid_t helper = fork();
    if (helper == 0) {
        close(statusFd);
        close(execPipe[0]);
        BecomeHelper(p, execPipe[1]);
    }
    close(execPipe[1]);
    Message m{Message::Started, 0};
    if (helper < 0) {
        m = {Message::Failed, errno};
    } else {
        int error = 0;
        ssize_t n;
        while ((n = read(execPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof error)) m = {Message::Failed, error};
    }
    WriteAll(statusFd, &m, sizeof m);
    if (m.kind == Message::Started && wait == LaunchWait::Exit) {
        int status = 0;
        while (waitpid(helper, &status, 0) < 0 && errno == EINTR) {
        }
        const Message exited{Message::Exited, status};
        WriteAll(statusFd, &exited, sizeof exited);
    }
    _exit(0);
}

// Reads one message; false at the end of the pipe or when `deadline` has passed.
bool ReadMessage(int fd, std::chrono::steady_clock::time_point deadline, Message& m,
                 const std::function<void()>& idle) {
    size_t got = 0;
    char* p = reinterpret_cast<char*>(&m);
    while (got < sizeof m) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        const int slice = idle ? std::min<int>(static_cast<int>(left.count()), 10)
                               : static_cast<int>(left.count());
        const int ready = poll(&pfd, 1, slice);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && idle) {
            idle();
            continue;
        }
        if (ready <= 0) return false;
        const ssize_t n = read(fd, p + got, sizeof m - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

int Launch(const LaunchRequest& request, LaunchWait wait, std::chrono::milliseconds limit,
           const std::function<void()>& idle) {
    if (request.argv.empty()) return EINVAL;
    Prepared p;
    p.program = FindProgram(request.argv[0]);
    if (p.program.empty()) return ENOENT;
    std::vector<std::string> args = request.argv;
    for (std::string& a : args) p.argv.push_back(a.data());
    p.argv.push_back(nullptr);
    p.dir = request.dir.empty() ? nullptr : request.dir.c_str();
    p.quiet = request.quiet;
    sigemptyset(&p.noSignals);

    int statusPipe[2];
    if (pipe2(statusPipe, O_CLOEXEC) != 0) return errno;
    const pid_t first = fork();
    if (first == 0) {
        close(statusPipe[0]);
        // The watcher is a grandchild: this child ends at once and the watcher is nobody's
        // zombie to reap.
        const pid_t watcher = fork();
        if (watcher == 0) BecomeWatcher(p, wait, statusPipe[1]);
        if (watcher < 0) {
            const Message m{Message::Failed, errno};
            WriteAll(statusPipe[1], &m, sizeof m);
        }
        _exit(0);
    }
    const int forkError = first < 0 ? errno : 0;
    close(statusPipe[1]);
    if (first > 0) {
        while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    int result = forkError;
    if (result == 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        Message m{};
        while (ReadMessage(statusPipe[0], deadline, m, idle)) {
            if (m.kind == Message::Failed) {
                result = m.value;
                break;
            }
            if (m.kind == Message::Exited) {
                result = ExitCode(m.value);
                break;
            }
            if (wait == LaunchWait::Start) break;
        }
    }
    close(statusPipe[0]);
    return result;
}

}  // namespace talvek::platform::posix
