// talvek-cli's --files, --kinds, --groups and --ages: their usage errors, their lines against
// the tree and date(1), and a protocol that is the plain scan's.

#include "tests/support/command.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#ifndef TALVEK_CLI
#error "TALVEK_CLI names the binary under test"
#endif

namespace talvek {
namespace {

// Each test builds a small tree, runs the real binary on it through RunCli and compares the exit
// status and both output streams held here. The expected lines are literal text or built with date
// and stat, so a change in the CLI's column widths, rounding or labels shows up here. The status
// stays -1 until RunCli has reaped the child.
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

// The child's streams go to files, not pipes, so the parent can simply wait and read afterwards:
// no amount of output can fill a pipe and block the child.
Result RunCli(const std::vector<std::string>& args) {
    test::TempTree io;
    const std::string out = io / "out", err = io / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv = {const_cast<char*>(TALVEK_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execv(TALVEK_CLI, argv.data());
        // Reached only if execv fails; _exit keeps the forked copy from running the test program's
        // exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // Death by a signal becomes 128 plus its number, so a crash (SIGSEGV gives 139) can't pass for
    // the expected 0 or 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

// The protocol without the lines that hold the time.
std::string Timeless(const std::string& err) {
    std::istringstream in(err);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find(':') == std::string::npos || line.starts_with("Volume ID:") ||
            line.starts_with("Sizes:") || line.starts_with("Total bytes:"))
            out += line + "\n";
    return out;
}

// An ofstream creates no directories, so t.File makes the path first and the stream then fills it
// with real bytes.
void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

TEST(CliFiles, UsageErrors) {
    test::TempTree t;
    const std::vector<std::vector<std::string>> cases = {
        {"--files", "0", t.root()},
        {"--files", "1001", t.root()},
        {"--files", "x", t.root()},
        {"--files", "-1", t.root()},
        {"--files"},
        {"--groups", t.root()},
        {"--files", "3", "--kinds", t.root()},
        {"--kinds", "--ages", t.root()},
        {"--ages", "--save", "-", t.root()},
    };
    for (const auto& args : cases) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_TRUE(r.err.starts_with("talvek-cli: ")) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // With 1001 refused above, this pins the upper limit at exactly 1000.
    EXPECT_EQ(RunCli({"--files", "1000", t.root()}).status, 0);
}

TEST(CliFiles, ListingsInsteadOfRows) {
    test::TempTree t;
    Written(t, "a/big.MP4", 300000);
    Written(t, "a/b/mid.mp4", 200000);
    Written(t, "c/small.txt", 5000);
    Written(t, "c/README", 3000);
    // This is September 2001, which puts mid.mp4 in the "> 5 years" class below; the second entry
    // is the modification time.
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (t / "a/b/mid.mp4").c_str(), old, 0), 0);
    auto date = [&](const std::string& rel) {
        return test::CommandOutput("date -d @$(stat -c %Y '" + (t / rel) + "') +%F").substr(0, 10);
    };
    // Sizes are cut down to whole KB: 300000 / 1024 = 292.97 gives 292.
    const Result files = RunCli({"--files", "2", t.root()});
    EXPECT_EQ(files.status, 0);
    EXPECT_EQ(files.out, "292 KB  " + date("a/big.MP4") + "  " + t.root() + "a/big.MP4\n" +
                             "195 KB  " + date("a/b/mid.mp4") + "  " + t.root() + "a/b/mid.mp4\n");
    // The protocol is the scan's, as without the option.
    EXPECT_EQ(Timeless(files.err), Timeless(RunCli({t.root()}).err));

    // Shares are of 508000 bytes: the two .mp4 files, case ignored, hold 500000, so 98.4 %.
    const Result kinds = RunCli({"--kinds", "--threads", "8", t.root()});
    EXPECT_EQ(kinds.out,
              "488 KB  2  98.4 %  .mp4\n"
              "  4 KB  1   1.0 %  .txt\n"
              "  2 KB  1   0.6 %  (none)\n");
    const Result groups = RunCli({"--kinds", "--groups", t.root()});
    EXPECT_EQ(groups.status, 0);
    if (access("/usr/share/mime/globs2", R_OK) == 0) {
        EXPECT_TRUE(groups.out.starts_with("488 KB  2  98.4 %  video\n")) << groups.out;
    }

    // Without small.txt 503000 bytes remain; big.MP4 and README make 303000 of them, 60.2 %.
    const Result ages = RunCli({"--ages", "--exclude", "*.txt", t.root()});
    EXPECT_TRUE(ages.out.starts_with("295 KB  2  60.2 %  < 1 day\n")) << ages.out;
    EXPECT_TRUE(ages.out.find("195 KB  1  39.8 %  > 5 years\n") != std::string::npos) << ages.out;
    EXPECT_TRUE(ages.err.find("Sizes: 1 exclusion") != std::string::npos) << ages.err;
}

}  // namespace
}  // namespace talvek
