// Generated trees on disk for the parallel walk's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvek::ptest {

struct Shape {
    int dirs = 200;           // besides the root
    int maxFiles = 6;         // per directory, uniformly 0..maxFiles
    bool wide = true;         // one directory with many files and subdirectories
    int deep = 0;             // a chain this many levels deep
    bool closedDirs = false;  // directories an unprivileged walker cannot open, list or look into
    // One directory of this many entries, files and subdirectories mixed: a reader takes it in
    // several parts.
    int huge = 0;
};

// Random directories, files (empty, small, sparse and beyond 4 GiB), links (to a parent, to a
// file, dangling, absolute), fifos, hidden and odd names; the same tree for the same seed.
void MakeTree(const std::string& root, uint32_t seed, const Shape& shape);

}  // namespace talvek::ptest
