// The files --save and --export-ncdu replace: never written in place, so that a full disk, a
// reader, a second save and a signal each leave a whole file and no temporary one; two outputs
// into one file are refused; a stalled pipe still stops at the first signal; a failed write is
// reported as for the rows.

#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace talvek {
namespace {

using stest::Cli;
using stest::Result;
using stest::Slurp;

constexpr std::pair<int, int> kStopSignals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// The names in a directory, sorted.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// talvek-cli started with standard output on `out` and standard error into `err`.
pid_t Start(const std::vector<std::string>& args, int out, const std::string& err,
            const std::function<void()>& inChild = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (inChild) inChild();
        std::vector<char*> argv{const_cast<char*>(TALVEK_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execv(TALVEK_CLI, argv.data());
        _exit(127);
    }
    return pid;
}

int StatusOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the child exits within `ms` (it is not reaped).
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

// Waits until the pipe read by `fd`, of one page, holds `bytes`: its one buffer is taken, so
// its writer waits for a reader. False when the child exited first.
bool PipeHolds(int fd, int bytes, pid_t child) {
    for (;;) {
        int n = 0;
        if (ioctl(fd, FIONREAD, &n) == 0 && n >= bytes) return true;
        if (ExitsWithin(child, 1)) return false;
    }
}

// A tree whose save and export are far larger than a pipe of one page: names that do not
// compress.
void ManyDirectories(const test::TempTree& t, int count) {
    uint64_t x = 88172645463325252u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        t.File("d" + std::to_string(x) + "/f", static_cast<int64_t>(x % 100000));
    }
}

// A full disk: a tmpfs of 1 MiB holding the good save and export and a file that takes the
// rest. Each run must fail as a write does (status 1, the reason, after the protocol), with the
// old files exactly as they were and nothing else left in the directory.
TEST(Outputs, FullDiskLeavesTheOldFilesAndNoTemporaryFile) {
    test::TempTree t, io;
    stest::MakeSample(t);
    ManyDirectories(t, 300);
    io.Dir("disk");
    const std::string disk = io / "disk";
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            return test::Skip("cannot mount a tmpfs");
        const std::string save = disk + "/s.tvk", json = disk + "/e.json";
        if (Cli({"--save", save, "--export-ncdu", json, t.root()}).status != 0) return 10;
        const std::string goodSave = Slurp(save), goodJson = Slurp(json);
        {
            const int fd = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'f');
            while (write(fd, block.data(), block.size()) > 0) {
            }
            close(fd);
        }
        const std::vector<std::string> before = Names(disk);
        const struct {
            std::vector<std::string> args;
            std::string failing;
        } cases[] = {{{"--save", save, t.root()}, save},
                     {{"--export-ncdu", json, t.root()}, json},
                     {{"--all", "--save", save, "--export-ncdu", json, t.root()}, save}};
        int failures = 0;
        for (const auto& c : cases) {
            const Result r = Cli(c.args);
            const std::string reason =
                "talvek-cli: write error on " + c.failing + ": No space left on device\n";
            const bool ok = r.status == 1 && r.err.find(") Sorting done.\n") != std::string::npos &&
                            r.err.ends_with(reason) && Slurp(save) == goodSave &&
                            Slurp(json) == goodJson && Names(disk) == before;
            if (!ok) {
                std::fprintf(stderr, "%s: status %d, %s; left: %zu names\n", c.args[0].c_str(),
                             r.status, r.err.substr(r.err.rfind("Sorting")).c_str(),
                             Names(disk).size());
                ++failures;
            }
        }
        return failures;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

// A failed write of a save or an export is reported as a failed write of the rows is: status 1
// and the system's reason, wherever the output goes.
TEST(Outputs, AFailedWriteIsReportedAsForTheRows) {
    test::TempTree t;
    stest::MakeSample(t);
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--save", "/dev/full", t.root()}, "write error on /dev/full: No space left on device"},
        {{"--export-ncdu", "/dev/full", t.root()},
         "write error on /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.ends_with("talvek-cli: " + c.line + "\n")) << r.err;
    }
    // Standard output on a full disk, for the save instead of the rows.
    test::TempTree io;
    const int full = open("/dev/full", O_WRONLY);
    const pid_t pid = Start({"--save", "-", t.root()}, full, io / "err");
    close(full);
    EXPECT_EQ(StatusOf(pid), 1);
    EXPECT_TRUE(
        Slurp(io / "err")
            .ends_with("talvek-cli: write error on standard output: No space left on device\n"))
        << Slurp(io / "err");
}

// A file descriptor opened on the old save before a new one is written still reads the old save
// whole, and the new one opens: the file was replaced, not written over. Meanwhile readers open
// the file again and again while two saves of different trees run at once, round after round:
// every read gets one whole save, and the last one holds one of the two trees.
TEST(Outputs, ReadersAndTwoSavesAtOnceSeeWholeFiles) {
    test::TempTree a, b, io;
    stest::MakeSample(a);
    ManyDirectories(b, 2000);
    const std::string save = io / "s.tvk";
    ASSERT_EQ(Cli({"--save", save, a.root()}).status, 0);
    const std::string old = Slurp(save);
    const int held = open(save.c_str(), O_RDONLY);
    ASSERT_EQ(Cli({"--save", save, b.root()}).status, 0);
    std::string through(old.size() + 1, '\0');
    through.resize(
        static_cast<size_t>(std::max<ssize_t>(0, pread(held, through.data(), through.size(), 0))));
    close(held);
    EXPECT_EQ(through, old) << "the old save was written over in place";

    const std::string rowsA = Cli({"--all", a.root()}).out, rowsB = Cli({"--all", b.root()}).out;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, broken{0};
    std::thread reader([&] {
        while (!done) {
            store::SaveHeader h;
            DirList dirs;
            if (!store::OpenScan(save, h, dirs).empty()) ++broken;
            ++reads;
        }
    });
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const int out = open("/dev/null", O_WRONLY);
        const pid_t first = Start({"--save", save, a.root()}, out, io / "err1");
        const pid_t second = Start({"--save", save, b.root()}, out, io / "err2");
        close(out);
        EXPECT_EQ(StatusOf(first), 0) << Slurp(io / "err1");
        EXPECT_EQ(StatusOf(second), 0) << Slurp(io / "err2");
        const Result opened = Cli({"--all", "--open", save});
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_TRUE(opened.out == rowsA || opened.out == rowsB);
        EXPECT_EQ(Names(io.root()), (std::vector<std::string>{"err1", "err2", "s.tvk"}));
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0) << "of " << reads.load() << " reads";
}

// A file replaced keeps its permissions, and a link to it stays a link to the new file.
TEST(Outputs, AReplacedFileKeepsItsModeAndItsLinks) {
    test::TempTree t, io;
    stest::MakeSample(t);
    const std::string f = io / "f.tvk";
    stest::Spit(f, "old");
    ASSERT_EQ(chmod(f.c_str(), 0604), 0);
    io.Link("link.tvk", "f.tvk");
    for (const char* name : {"f.tvk", "link.tvk"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Cli({"--save", io / name, t.root()}).status, 0);
        struct stat st, lst;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        ASSERT_EQ(lstat((io / "link.tvk").c_str(), &lst), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_TRUE(S_ISLNK(lst.st_mode));
        EXPECT_EQ(Cli({"--open", io / "link.tvk"}).status, 0);
        EXPECT_EQ(Names(io.root()), (std::vector<std::string>{"f.tvk", "link.tvk"}));
    }
}

// A signal while both output files are being made (the rows wait on a pipe of one page that
// the test does not read; by then the export is written and the save under way) ends the run
// by the signal, with the old files as they were and no temporary file. So does SIGPIPE at its
// default, which ends the program without unwinding.
TEST(Outputs, SignalsLeaveTheOldFilesAndNoTemporaryFile) {
    test::TempTree t, io, logs;
    ManyDirectories(t, 1500);
    const std::string save = io / "s.tvk", json = io / "e.json";
    stest::Spit(save, "old save");
    stest::Spit(json, "old export");
    auto run = [&](int sig) {
        int p[2];
        EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
        const int capacity = fcntl(p[1], F_SETPIPE_SZ, 4096);
        const pid_t pid = Start({"--all", "--save", save, "--export-ncdu", json, t.root()}, p[1],
                                logs / "err", [sig] {
                                    if (sig == SIGPIPE) signal(SIGPIPE, SIG_DFL);
                                });
        close(p[1]);
        const bool waiting = PipeHolds(p[0], capacity / 2, pid);
        EXPECT_TRUE(waiting) << "the rows fit in the pipe";
        // The state the signal comes in: both temporary files exist beside the old ones.
        EXPECT_EQ(Names(io.root()).size(), 4u) << testing::PrintToString(Names(io.root()));
        if (sig == SIGPIPE) {
            close(p[0]);
        } else {
            kill(pid, sig);
        }
        const bool exited = ExitsWithin(pid, 10000);
        if (!exited) kill(pid, SIGKILL);
        EXPECT_TRUE(exited);
        if (sig != SIGPIPE) close(p[0]);
        return StatusOf(pid);
    };
    auto unchanged = [&] {
        EXPECT_EQ(Slurp(save), "old save");
        EXPECT_EQ(Slurp(json), "old export");
        EXPECT_EQ(Names(io.root()), (std::vector<std::string>{"e.json", "s.tvk"}));
    };
    for (const auto& [sig, status] : kStopSignals) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EQ(run(sig), status);
        unchanged();
    }
    SCOPED_TRACE("SIGPIPE");
    EXPECT_EQ(run(SIGPIPE), 128 + SIGPIPE);
    unchanged();
}

// --save - and --export-ncdu - into a pipe that is never read: the first stop signal ends the
// run at once, with the signal's status.
TEST(Outputs, AStalledPipeStopsAtTheFirstSignal) {
    test::TempTree t, io;
    ManyDirectories(t, 1500);
    for (const char* option : {"--save", "--export-ncdu"}) {
        for (const auto& [sig, status] : kStopSignals) {
            SCOPED_TRACE(std::string(option) + " - , " + strsignal(sig));
            int p[2];
            ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
            const int capacity = fcntl(p[1], F_SETPIPE_SZ, 4096);
            const pid_t pid = Start({option, "-", t.root()}, p[1], io / "err");
            close(p[1]);
            EXPECT_TRUE(PipeHolds(p[0], capacity / 2, pid)) << "the output fits in the pipe";
            kill(pid, sig);
            const bool exited = ExitsWithin(pid, 10000);
            if (!exited) kill(pid, SIGKILL);
            EXPECT_TRUE(exited) << "still waiting on the pipe after the signal";
            EXPECT_EQ(StatusOf(pid), exited ? status : 128 + SIGKILL);
            close(p[0]);
        }
    }
}

// The rows of an opened scan and of a comparison stop at a signal as a scan's do: at a row's
// end, with the signal's status, also while they wait on a pipe nobody reads.
TEST(Outputs, ListingsOfSavedScansStopAtARowsEnd) {
    test::TempTree t, io;
    ManyDirectories(t, 1500);
    const std::string save = io / "s.tvk";
    ASSERT_EQ(Cli({"--save", save, t.root()}).status, 0);
    stest::Spit(io / "empty.json", R"([1,2,{},[{"name":"/x"}]])");
    const std::vector<std::string> listings[] = {{"--all", "--open", save},
                                                 {"--all", "--diff", io / "empty.json", save}};
    for (const auto& args : listings) {
        SCOPED_TRACE(args[1]);
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        const int capacity = fcntl(p[1], F_SETPIPE_SZ, 4096);
        const pid_t pid = Start(args, p[1], io / "err");
        close(p[1]);
        EXPECT_TRUE(PipeHolds(p[0], capacity / 2, pid)) << "the rows fit in the pipe";
        kill(pid, SIGINT);
        const bool exited = ExitsWithin(pid, 10000);
        if (!exited) kill(pid, SIGKILL);
        EXPECT_TRUE(exited);
        std::string rows(1 << 16, '\0');
        const ssize_t n = read(p[0], rows.data(), rows.size());
        rows.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
        close(p[0]);
        EXPECT_EQ(StatusOf(pid), 130);
        EXPECT_FALSE(rows.empty());
        EXPECT_TRUE(rows.empty() || rows.back() == '\n') << "ends inside a row";
    }
}

// Two outputs that name one file would lose one of them: refused before anything is written,
// with status 2 and the reason. Outputs into different files, or into a device that keeps
// nothing, are not.
TEST(Outputs, TwoOutputsIntoOneFileAreRefused) {
    test::TempTree t, io, logs;
    stest::MakeSample(t);
    io.Dir("sub");
    const std::string f = io / "f";
    stest::Spit(f, "kept");
    io.Link("link", "f");
    const struct {
        std::vector<std::string> outputs;
        bool refused;
        bool rowsIntoF = false;  // standard output is the file f
    } cases[] = {
        {{"--save", f, "--export-ncdu", f}, true},
        {{"--save", f, "--export-ncdu", io / "./sub/../f"}, true},
        {{"--save", f, "--export-ncdu", io / "link"}, true},
        {{"--save", io / "new", "--export-ncdu", io / "sub/../new"}, true},
        {{"--save", "-", "--export-ncdu", "-"}, true},
        {{"--save", f}, true, true},
        {{"--export-ncdu", io / "link"}, true, true},
        {{"--save", io / "new", "--export-ncdu", io / "sub/new"}, false},
        {{"--save", f, "--export-ncdu", io / "sub/f"}, false},
        {{"--save", "/dev/null", "--export-ncdu", "/dev/../dev/null"}, false},
        {{"--save", "-", "--export-ncdu", f}, true, true},
        {{"--save", "-", "--export-ncdu", f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.outputs) + (c.rowsIntoF ? " > f" : ""));
        std::vector<std::string> args = c.outputs;
        args.push_back(t.root());
        const int out =
            c.rowsIntoF ? open(f.c_str(), O_WRONLY | O_APPEND) : open("/dev/null", O_WRONLY);
        const int status = StatusOf(Start(args, out, logs / "err"));
        close(out);
        const std::string err = Slurp(logs / "err");
        if (c.refused) {
            EXPECT_EQ(status, 2) << err;
            EXPECT_EQ(err.find("Total bytes"), std::string::npos) << "the scan ran";
            EXPECT_NE(err.find("talvek-cli: "), std::string::npos) << err;
            EXPECT_EQ(Slurp(f), "kept");
            EXPECT_EQ(Names(io.root()), (std::vector<std::string>{"f", "link", "sub"}));
        } else {
            EXPECT_EQ(status, 0) << err;
            std::remove((io / "new").c_str());
            std::remove((io / "sub/new").c_str());
            std::remove((io / "sub/f").c_str());
            stest::Spit(f, "kept");
        }
    }
}

}  // namespace
}  // namespace talvek
