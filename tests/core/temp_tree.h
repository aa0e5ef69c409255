// A temporary directory tree on disk for tests, removed again at the end.
#pragma once

#include <cstdint>
#include <string>

namespace talvek::test {

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root, ending with '/'.
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& rel) const { return root_ + rel; }

    // Paths are relative to the root; parents are made as needed.
    void Dir(const std::string& rel) const;
    void File(const std::string& rel, int64_t size) const;  // sparse beyond a few bytes
    void Link(const std::string& rel, const std::string& target) const;
    void Fifo(const std::string& rel) const;
    void Mode(const std::string& rel, unsigned mode) const;

  private:
    std::string root_;
};

// Runs `body` in a forked child and returns its exit status (128 + the signal that ended it).
int RunInChild(int (*body)(void*), void* arg);
// What a child's body returns when its setting is impossible here: the test is skipped.
constexpr int kSkipped = 77;

// Runs `body` in a child process with the identity of `nobody` (65534): root reads everything,
// so permission errors need an unprivileged walker. Returns the child's exit status, or -1 when
// the identity could not be taken (the caller skips then).
int RunUnprivileged(int (*body)(void*), void* arg);

}  // namespace talvek::test
