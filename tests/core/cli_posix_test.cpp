// talvek-cli as a user runs it: rows, protocol, exit status, relative directories, failed
// writes, and the signals that stop it (also while rows are written, and on a terminal).

#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TALVEK_CLI
#error "TALVEK_CLI names the binary under test"
#endif

namespace talvek {
namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the CLI with stdout and stderr into files; `inChild` may change that (or the working
// directory) before the exec; `whileRunning` gets its pid.
Result RunCli(const std::vector<std::string>& args,
              const std::function<void(pid_t, const std::string&)>& whileRunning = {},
              const std::function<void()>& inChild = {}) {
    test::TempTree io;
    const std::string out = io / "out", err = io / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        if (inChild) inChild();
        std::vector<char*> argv = {const_cast<char*>(TALVEK_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execv(TALVEK_CLI, argv.data());
        _exit(127);
    }
    if (whileRunning) whileRunning(pid, err);
    Result r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

TEST(Cli, RowsOnStdoutProtocolOnStderr) {
    test::TempTree t;
    t.File("big/a", 2000 * 1024);
    t.File("bad\xff/b", 10);
    t.File("mid/c", 5000);
    const Result r = RunCli({"--tree", "--all", t.root()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "   0 KB  2004 KB " + t.root() + "\n" + "2000 KB  2000 KB " + t / "big/\n" +
                         "   4 KB     4 KB " + t / "mid/\n" + "   0 KB     0 KB " +
                         t / "bad\xff/\n");
    EXPECT_NE(r.err.find("\n" + t.root() + "\n"), std::string::npos);
    EXPECT_NE(r.err.find("Total bytes:2053010  (1 MB )"), std::string::npos);
    EXPECT_NE(r.err.find(") Sorting done.\n"), std::string::npos);
}

TEST(Cli, DefaultFilterAndThresholds) {
    test::TempTree t;
    t.File("big/a", 2000 * 1024);
    t.File("mid/c", 5000);
    EXPECT_EQ(RunCli({t.root()}).out,
              "2000 KB  2000 KB " + t / "big/\n" + "   0 KB  2004 KB " + t.root() + "\n");
    EXPECT_EQ(RunCli({"--gr", "3", "--less", "0", t.root()}).out,
              "2000 KB  2000 KB " + t / "big/\n" + "   4 KB     4 KB " + t / "mid/\n");
    // An unreadable threshold falls back to its default, as the window's box does.
    EXPECT_EQ(RunCli({"--gr", "many", t.root()}).out, RunCli({t.root()}).out);
}

TEST(Cli, ExitStatus) {
    test::TempTree t;
    const Result noDrive = RunCli({""});
    EXPECT_EQ(noDrive.status, 2);
    EXPECT_NE(noDrive.err.find("ERROR: No Drive"), std::string::npos);
    EXPECT_EQ(noDrive.out, "");
    EXPECT_EQ(RunCli({}).status, 2);
    EXPECT_EQ(RunCli({"--bogus", t.root()}).status, 2);
    EXPECT_EQ(RunCli({"--threads", "0", t.root()}).status, 2);
    // A second directory is a usage error, after "--" as well: it never silently replaces the
    // first.
    const std::vector<std::vector<std::string>> twoDirectories = {
        {t.root(), t.root()}, {t.root(), "--", t.root()}, {"--", t.root(), "--", t.root()}};
    for (const auto& args : twoDirectories) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_NE(r.err.find("only one directory may be given"), std::string::npos) << r.err;
    }
    EXPECT_EQ(RunCli({"--help"}).status, 0);
    EXPECT_EQ(RunCli({"--version"}).status, 0);
    const Result missing = RunCli({t / "missing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Error: 2 (No such file or directory) " + t / "missing/"),
              std::string::npos);
}

// The signals that stop a run, and the exit status each gives.
constexpr std::pair<int, int> kStopSignals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// Reads what is there within `ms`; false at the end of the stream (or for a pty whose other side
// was closed) and on a timeout.
bool ReadSome(int fd, std::string& into, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<size_t>(n));
    return true;
}

// Whether the child has exited within `ms`, without reaping it.
bool ExitsWithin(pid_t pid, int ms) {
    for (int i = 0; i < ms; ++i) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(Cli, StopSignalsEndTheWalkWithNoRows) {
    for (const auto& [sig, status] : kStopSignals) {
        SCOPED_TRACE(strsignal(sig));
        // A tree big enough that the walk is still running when the signal comes.
        const Result r = RunCli({"--threads", "1", "/usr"}, [&](pid_t pid, const std::string& err) {
            for (int i = 0; i < 500 && Slurp(err).find("/usr/\n") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            kill(pid, sig);
        });
        if (r.status == 0) GTEST_SKIP() << "the walk of /usr ended before the signal";
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Total bytes:"), std::string::npos);
        EXPECT_NE(r.err.find(") Sorting done.\n"), std::string::npos);
    }
}

// Many rows, with a pipe of one page for standard output: the test reads some rows, sends the
// signal and reads no more. Any row written after the signal would fill the pipe and block the
// program, so it has to exit on its own with at most the pipe's content written since. What
// came out is whole rows, each one of the run's: a row cut short would name another directory.
TEST(Cli, NoRowIsWrittenAfterAnInterrupt) {
    test::TempTree t;
    for (int i = 0; i < 2000; ++i) t.Dir("d" + std::to_string(i) + "-" + std::string(60, 'x'));
    const std::string every = RunCli({"--all", t.root()}).out;
    const size_t all = every.size();
    ASSERT_GT(all, 150000u);  // well past the last moment below
    for (const size_t before :
         {size_t{1}, size_t{5000}, size_t{65536}, size_t{70000}, size_t{120000}}) {
        SCOPED_TRACE("signal after " + std::to_string(before) + " row bytes");
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        const int capacity = fcntl(p[1], F_SETPIPE_SZ, 4096);
        ASSERT_GT(capacity, 0);
        std::string rows;
        size_t afterSignal = 0;
        bool exited = false;
        const Result r = RunCli(
            {"--all", t.root()},
            [&](pid_t pid, const std::string&) {
                close(p[1]);
                while (rows.size() < before && ReadSome(p[0], rows, 10000)) {
                }
                kill(pid, SIGINT);
                exited = ExitsWithin(pid, 10000);
                const size_t seen = rows.size();
                while (ReadSome(p[0], rows, 10000)) {
                }
                afterSignal = rows.size() - seen;
            },
            [&] { dup2(p[1], 1); });
        close(p[0]);
        EXPECT_TRUE(exited) << "still writing rows after the signal";
        EXPECT_EQ(r.status, 130) << r.err;
        EXPECT_LE(afterSignal, static_cast<size_t>(capacity));
        EXPECT_GE(rows.size(), before);
        EXPECT_LT(rows.size(), all) << "the signal came after the last row";
        EXPECT_TRUE(rows.empty() || rows.back() == '\n') << "ends inside a row";
        EXPECT_TRUE(every.starts_with(rows)) << "not the run's rows";
        EXPECT_NE(r.err.find(") Sorting done.\n"), std::string::npos);
    }
}

// On a terminal the status line is drawn once a second; a stop signal must leave it erased, with
// the protocol complete. The walk has to outlast the first drawing: /usr bound onto six places
// of the tree, in a mount namespace of the program's own.
TEST(Cli, StopSignalOnATerminalErasesTheStatusLine) {
    test::TempTree t;
    const int copies = 6;
    for (int i = 0; i < copies; ++i) t.Dir("usr" + std::to_string(i));
    for (const auto& [sig, status] : kStopSignals) {
        SCOPED_TRACE(strsignal(sig));
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        std::string screen;
        bool drawn = false;
        const Result r = RunCli(
            {"--threads", "1", t.root()},
            [&](pid_t pid, const std::string&) {
                close(slave);
                while (!(drawn = screen.find("\r\033[K/") != std::string::npos) &&
                       ReadSome(master, screen, 10000)) {
                }
                kill(pid, sig);
                while (ReadSome(master, screen, 10000)) {
                }
            },
            [&] {
                dup2(slave, 2);
                close(master);
                if (!test::PrivateMounts()) _exit(test::kSkipped);
                for (int i = 0; i < copies; ++i) {
                    const std::string at = t / ("usr" + std::to_string(i));
                    if (mount("/usr", at.c_str(), nullptr, MS_BIND, nullptr) != 0)
                        _exit(test::kSkipped);
                }
            });
        close(master);
        if (r.status == test::kSkipped) GTEST_SKIP() << "cannot bind /usr here";
        if (!drawn && r.status == 0) GTEST_SKIP() << "the walk ended before the status was drawn";
        ASSERT_TRUE(drawn) << testing::PrintToString(screen);
        EXPECT_EQ(r.status, status) << testing::PrintToString(screen);
        EXPECT_NE(screen.find(") Sorting done."), std::string::npos) << screen;
        // What the terminal's last line shows: the text after its last erase.
        std::string last = screen.substr(screen.rfind('\n') + 1);
        if (const size_t erase = last.rfind("\033[K"); erase != std::string::npos)
            last.erase(0, erase + 3);
        EXPECT_EQ(last.find_first_not_of('\r'), std::string::npos) << "left shown: " << last;
    }
}

// A write that fails ends in a message on standard error and status 1, as du does; with SIGPIPE
// at its default a closed pipe ends the program quietly.
TEST(Cli, FailedWritesAreReported) {
    test::TempTree t;
    t.File("a/f", 3000);
    int closedPipe[2];
    ASSERT_EQ(pipe2(closedPipe, O_CLOEXEC), 0);
    close(closedPipe[0]);
    auto intoFull = [](int fd) { return [fd] { dup2(open("/dev/full", O_WRONLY), fd); }; };
    auto intoClosedPipe = [&](void (*onPipe)(int)) {
        return [&, onPipe] {
            signal(SIGPIPE, onPipe);
            dup2(closedPipe[1], 1);
        };
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::function<void()> setup;
        int status;
        const char* message;  // on standard error; nullptr: no write error line
    } cases[] = {
        {"full disk",
         {"--all", t.root()},
         intoFull(1),
         1,
         "\ntalvek-cli: write error on standard output: No space left on device\n"},
        {"closed standard output",
         {"--all", t.root()},
         [] { close(1); },
         1,
         "\ntalvek-cli: write error on standard output: Bad file descriptor\n"},
        {"closed pipe, SIGPIPE ignored",
         {"--all", t.root()},
         intoClosedPipe(SIG_IGN),
         1,
         "\ntalvek-cli: write error on standard output: Broken pipe\n"},
        {"closed pipe, SIGPIPE default",
         {"--all", t.root()},
         intoClosedPipe(SIG_DFL),
         128 + SIGPIPE,
         nullptr},
        {"help on a full disk",
         {"--help"},
         intoFull(1),
         1,
         "talvek-cli: write error on standard output: No space left on device\n"},
        {"protocol on a full disk", {"--all", t.root()}, intoFull(2), 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = RunCli(c.args, {}, c.setup);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.message) {
            // After the complete protocol, once.
            EXPECT_TRUE(r.err.ends_with(c.message)) << r.err;
            if (c.args.size() > 1) {
                EXPECT_NE(r.err.find(") Sorting done.\n"), std::string::npos);
            }
        } else {
            EXPECT_EQ(r.err.find("write error"), std::string::npos) << r.err;
        }
    }
    close(closedPipe[1]);
}

// A relative directory is taken against the working directory (links resolved, as the window
// does); a missing one is reported as missing, not as a path without a drive.
TEST(Cli, RelativeDirectories) {
    test::TempTree t;
    t.File("sub/f", 3000);
    t.File("sub/inner/g", 5000);
    t.Link("here", "sub");
    const std::string root = std::filesystem::canonical(t.root()).string() + "/";
    const struct {
        const char* arg;
        std::string scanned;  // the absolute directory with the same rows
    } cases[] = {{".", root},
                 {"sub", root + "sub"},
                 {"sub/../sub/inner/", root + "sub/inner"},
                 {"here", root + "sub"}};
    auto inRoot = [&] { EXPECT_EQ(chdir(t.root().c_str()), 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        const Result relative = RunCli({"--all", c.arg}, {}, inRoot);
        const Result absolute = RunCli({"--all", c.scanned});
        EXPECT_EQ(relative.status, 0) << relative.err;
        EXPECT_NE(relative.out, "");
        EXPECT_EQ(relative.out, absolute.out);
    }
    const Result missing = RunCli({"missing"}, {}, inRoot);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Error: 2 (No such file or directory) " + root + "missing/"),
              std::string::npos)
        << missing.err;
}

}  // namespace
}  // namespace talvek
