/*
 * Gives the saved-scan tests their inputs and a way to run programs: a sample tree, a save put
 * together byte by byte, and a runner that captures exit status and output. Run passes all three
 * standard streams through files in a temporary tree, so the child cannot block on a full pipe
 * while the parent waits for it.
 */
#include "tests/store/cli_run.h"

#include "store/save_format.h"
#include "store/varint.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace talvek::stest {

void MakeSample(const test::TempTree& t) {
    t.File("a/x", 3000);
    t.File("a/b/y", 3000);
    t.File("a/b/c/z", 5000 * 1024);
    t.File("d/x", 1500 * 1024);
    t.File("bad\xff/f", 10);
    t.File("same1/f", 3000);
    t.File("same2/f", 3000);
    t.File("quote\"back\\slash\nline/f", 4);
    t.Dir("empty/inner");
    t.Link("a/link", "../d");
    t.Fifo("a/fifo");
    // Comes after the files above, as a hard link needs both its target and the directory d/ to
    // exist.
    link((t / "a/x").c_str(), (t / "d/hard").c_str());
    t.File("top", 7);
}

std::string SaveWithOneMeasure() {
    std::string b = "TALVEK save\n";
    store::PutVarint(b, 1);
    auto field = [&b](uint64_t tag, std::string_view bytes) {
        store::PutVarint(b, tag);
        store::PutBytes(b, bytes);
    };
    // The number is encoded into a string of its own first, so numeric and text fields share one
    // form: a tag, then bytes.
    auto number = [&field](uint64_t tag, int64_t v) {
        std::string n;
        store::PutSigned(n, v);
        field(tag, n);
    };
    number(1, store::kApparentSizes);
    field(2, "/r/");
    number(4, 0);
    field(8, "Scanning: /r/");
    number(9, 15);
    number(11, 2);
    number(12, 2);
    store::PutVarint(b, 0);
    // The path tree: one root with one child, both with a record; sizes as root size and the
    // tree size's difference to the sums.
    store::PutVarint(b, 1);
    // The low bit marks a record and the bits above it count the children: 1 << 1 | 1 is 3 here,
    // and the childless "a/" below gets 1. The tree size comes to 10 + 5 + 0 = 15, the value
    // stored under tag 9.
    store::PutVarint(b, 1 << 1 | 1);
    store::PutBytes(b, "/r/");
    store::PutSigned(b, 10);
    store::PutSigned(b, 0);
    store::PutVarint(b, 0 << 1 | 1);
    store::PutBytes(b, "a/");
    store::PutSigned(b, 5);
    store::PutSigned(b, 0);
    return b + "TALVEK end\n";
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

Result Run(const std::vector<std::string>& args, const std::string& input, const std::string& cwd) {
    test::TempTree io;
    const std::string in = io / "in", out = io / "out", err = io / "err";
    Spit(in, input);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Changes directory only after the streams are open; a relative argv[0] is then looked up
        // from `cwd`. _exit leaves without running the exit handlers copied from the test process.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        setenv("LC_ALL", "C", 1);
        setenv("HOME", io.root().c_str(), 1);  // no peer configuration from the user
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // A child killed by signal 9 yields 137, as in a shell.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

Result Cli(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{TALVEK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, input);
}

}  // namespace talvek::stest
