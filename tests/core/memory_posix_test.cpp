// talvek-cli under an address-space limit too low for the tree: the run ends as after a stop,
// with an error line and its total, and exit status 1, never an abort.

#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#ifndef TALVEK_CLI
#error "TALVEK_CLI names the binary under test"
#endif

namespace talvek {
namespace {

// Set by the build for a sanitizer that maps shadow memory.
constexpr bool kShadowMemory = TALVEK_SHADOW_MEMORY;

struct CliRun {
    int status;
    std::string out, err;
};

// talvek-cli with a soft address-space limit of `bytes`.
CliRun Limited(size_t bytes, const std::vector<std::string>& args, const test::TempTree& io) {
    const std::string out = io / "out", err = io / "err";
    const int status = test::RunInChild([&] {
        const rlimit limit{bytes, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return test::kSkipped;
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv = {const_cast<char*>(TALVEK_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execv(TALVEK_CLI, argv.data());
        return 127;
    });
    auto slurp = [](const std::string& path) {
        std::stringstream s;
        s << std::ifstream(path).rdbuf();
        return s.str();
    };
    return {status, slurp(out), slurp(err)};
}

TEST(CliOutOfMemory, EndsAsAStopWithAnErrorLine) {
    if (kShadowMemory)
        GTEST_SKIP() << "a sanitizer reserves terabytes of shadow address space: no limit fits";
    test::TempTree small, large, io;
    small.File("a/f", 10);
    const std::string name(240, 'n');
    // Directories: their names stay with the walk, where a listing of files is read in parts.
    for (int i = 0; i < 20000; ++i) large.Dir("wide/" + std::to_string(i) + name);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(std::string("--threads ") + threads);
        // The least address space a run on a tiny tree completes in, to 1 MiB.
        size_t low = 1 << 20, high = 512u << 20;
        if (Limited(high, {"--threads", threads, small.root()}, io).status != 0)
            GTEST_SKIP() << "talvek-cli does not run in 512 MiB here";
        while (high - low > (1 << 20)) {
            const size_t mid = low + (high - low) / 2;
            (Limited(mid, {"--threads", threads, small.root()}, io).status == 0 ? high : low) = mid;
        }
        const CliRun r = Limited(high + (4u << 20), {"--threads", threads, large.root()}, io);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("\nError: 12 (Cannot allocate memory) " + large.root()),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\nTotal bytes:"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");  // as after a stop: no rows
    }
}

}  // namespace
}  // namespace talvek
