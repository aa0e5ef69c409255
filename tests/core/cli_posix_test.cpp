// talvek-cli as a user runs it: rows, protocol, exit status, Ctrl-C.

#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Starts the CLI with stdout and stderr into files; `whileRunning` gets its pid.
Result RunCli(const std::vector<std::string>& args,
              const std::function<void(pid_t, const std::string&)>& whileRunning = {}) {
    test::TempTree io;
    const std::string out = io / "out", err = io / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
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
    const Result noDrive = RunCli({"relative/dir"});
    EXPECT_EQ(noDrive.status, 2);
    EXPECT_NE(noDrive.err.find("ERROR: No Drive"), std::string::npos);
    EXPECT_EQ(noDrive.out, "");
    EXPECT_EQ(RunCli({}).status, 2);
    EXPECT_EQ(RunCli({"--bogus", t.root()}).status, 2);
    EXPECT_EQ(RunCli({"--threads", "0", t.root()}).status, 2);
    EXPECT_EQ(RunCli({"--help"}).status, 0);
    EXPECT_EQ(RunCli({"--version"}).status, 0);
    const Result missing = RunCli({t / "missing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Error: 2 (No such file or directory) " + t / "missing/"),
              std::string::npos);
}

TEST(Cli, InterruptStopsTheWalkAndWritesNoRows) {
    // A tree big enough that the walk is still running when the signal comes.
    const Result r = RunCli({"--threads", "1", "/usr"}, [](pid_t pid, const std::string& err) {
        for (int i = 0; i < 500 && Slurp(err).find("/usr/\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kill(pid, SIGINT);
    });
    if (r.status == 0) GTEST_SKIP() << "the walk of /usr ended before the interrupt";
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Total bytes:"), std::string::npos);
    EXPECT_NE(r.err.find(") Sorting done.\n"), std::string::npos);
}

}  // namespace
}  // namespace talvek
