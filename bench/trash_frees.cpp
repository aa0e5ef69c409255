// What Move to Trash frees, timed on a tree against du and find on the same tree in one run:
// WhatTrashFrees walks the item once with each entry's link count (and, on file systems with
// reflinks, a FIEMAP of each file). Hot runs, the best of several; the ratios are the figure.
//
//   trash_frees DIR [REPEAT]

#include "scan/trash_frees.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// One run of a peer, its output thrown away; the wall time.
double RunPeer(const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trash_frees DIR [REPEAT]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    double ours = 1e9, du = 1e9, find = 1e9;
    talvek::TrashFrees f;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        f = talvek::WhatTrashFrees(dir);
        ours = std::min(ours, Seconds(start));
        du = std::min(du, RunPeer({"du", "-s", "-B1", dir}));
        find = std::min(find, RunPeer({"find", dir, "-printf", "%n %b\\n"}));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("frees once emptied %lld B, linked outside %lld B, shared %lld B, %lld files\n",
                static_cast<long long>(f.onceEmptied), static_cast<long long>(f.linkedOutside),
                static_cast<long long>(f.shared), static_cast<long long>(f.files));
    std::printf(
        "WhatTrashFrees %.3f s, du -s %.3f s (ratio %.2f), find -printf %.3f s "
        "(ratio %.2f), peak RSS %ld KiB\n",
        ours, du, ours / du, find, ours / find, usage.ru_maxrss);
    return f.error == 0 ? 0 : 1;
}
