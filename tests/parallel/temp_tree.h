// Generated trees on disk for the parallel walk's tests, and the way to walk them unprivileged
// or with mounts of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvek::ptest {

// A fresh directory under the system's temporary directory, readable by everyone (so that an
// unprivileged child can walk it), removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& root() const { return root_; }  // ends with '/'

  private:
    std::string root_;
};

struct Shape {
    int dirs = 200;           // besides the root
    int maxFiles = 6;         // per directory, uniformly 0..maxFiles
    bool wide = true;         // one directory with many files and subdirectories
    int deep = 0;             // a chain this many levels deep
    bool closedDirs = false;  // directories an unprivileged walker cannot open, list or look into
};

// Random directories, files (empty, small, sparse and beyond 4 GiB), links (to a parent, to a
// file, dangling, absolute), fifos, hidden and odd names; the same tree for the same seed.
void MakeTree(const std::string& root, uint32_t seed, const Shape& shape);

// Runs `body` in a forked child and returns its exit status; -1 when the child died otherwise.
int RunInChild(const std::function<int()>& body);

// For use inside such a child: take the identity of nobody (65534), or make the child's mounts
// its own. False when the system refuses.
bool DropPrivileges();
bool PrivateMounts();

// Exit status of a child that found its setting impossible: the test is skipped.
constexpr int kSkipped = 77;

}  // namespace talvek::ptest
