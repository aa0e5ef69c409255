/*
 * Drives a program in a private tmux server by running the tmux command once for each operation.
 * Run adds the socket name that ties the calls to one server, and Output forks the command,
 * collects what it prints and throws if it fails. Nothing signals that the program has drawn or
 * ended, so WaitFor captures the screen again and again, and the exit status is read from text the
 * shell prints there.
 */
#include "tests/tui/tmux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace talvek::test {

namespace {

// Runs `argv` and returns its standard output; throws when it cannot be run or fails.
std::string Output(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit leaves the stdio buffers copied from the parent unflushed; 127 makes the parent
        // throw.
        _exit(127);
    }
    // While the parent holds a write end, read never reports the end of the output.
    close(fds[1]);
    std::string out;
    char buf[4096];
    // Reading comes before waitpid, since a child that fills the pipe would block and never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + argv[0] + " " + (argv.size() > 3 ? argv[3] : ""));
    return out;
}

}  // namespace

Tmux::Tmux(const std::vector<std::string>& argv, int cols, int rows) {
    static std::atomic<int> count{0};
    // The process id separates concurrent test processes, the counter the servers within one.
    socket_ = "talvek-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    // A shell runs the program in the foreground and stays, so that the terminal's state after
    // the program can be read from a live pane; the program's arguments are the shell's.
    std::vector<std::string> args = {"new-session", "-d",
                                     "-x",          std::to_string(cols),
                                     "-y",          std::to_string(rows),
                                     "--",          "sh",
                                     "-c",          "\"$@\"; echo \"EXIT=$?\"; exec sleep 100000",
                                     "sh"};
    // These follow the sh that becomes $0, so "$@" passes each on whole, spaces included.
    args.insert(args.end(), argv.begin(), argv.end());
    Run(args);
}

Tmux::~Tmux() {
    // An exception leaving a destructor would end the test process.
    try {
        Run({"kill-server"});
    } catch (const std::exception&) {
    }
}

std::string Tmux::Run(std::vector<std::string> args) const {
    // The options must precede the tmux subcommand; /dev/null keeps a user's configuration out.
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return Output(args);
}

std::string Tmux::Screen() const { return Run({"capture-pane", "-p", "-t", ":0"}); }

void Tmux::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", ":0"};
    args.insert(args.end(), keys.begin(), keys.end());
    Run(args);
}

void Tmux::Resize(int cols, int rows) const {
    Run({"resize-window", "-t", ":0", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string Tmux::Format(const std::string& format) const {
    std::string s = Run({"display-message", "-p", "-t", ":0", format});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

int Tmux::Pid() const {
    // The shell's one child while the program runs.
    const std::string shell = Format("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    int pid = -1;
    // Once the shell has become sleep it has no child, the read finds nothing and pid stays -1.
    children >> pid;
    return pid;
}

int Tmux::ExitStatus() const {
    const std::string s = Screen();
    // The last match is taken, as the program may have printed the same text earlier.
    const size_t at = s.rfind("EXIT=");
    return at == std::string::npos ? -1 : std::stoi(s.substr(at + 5));
}

bool Tmux::WaitFor(const std::function<bool(const std::string&)>& ready, std::string* last,
                   std::chrono::seconds deadline) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const std::string s = Screen();
        if (last) *last = s;
        // The screen is tested before the clock, so even a zero deadline gets one look.
        if (ready(s)) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // between two polls
    }
}

bool Tmux::WaitForExit() const { return WaitForText("EXIT="); }

}  // namespace talvek::test
