// Temporary trees on disk for the POSIX tests, and children that walk them as another user or
// with mounts of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace talvek::test {

// A fresh directory under $TMPDIR (or /tmp), readable by everyone so that an unprivileged child
// can walk it, removed with everything in it at the end (RemoveTree); a tree that stays is a
// test failure.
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
    void File(const std::string& rel, int64_t size) const;  // sparse: no data blocks
    void Link(const std::string& rel, const std::string& target) const;
    void Fifo(const std::string& rel) const;
    void Mode(const std::string& rel, unsigned mode) const;

  private:
    std::string root_;
};

// Removes `root` and everything below it, at any depth and under any descriptor limit: one
// directory open at a time (two while listing or going up), down by name and up by "..", opening
// closed directories on the way. Empty when all is gone, else the first failure.
std::string RemoveTree(const std::string& root);

// The name of the first entry (not "." or "..") that the open directory `at` lists: which of
// two subdirectories a walk comes to first. Empty when it lists none or cannot be read.
std::string FirstListed(int at);

// Runs `body` in a forked child and returns its exit status; -1 when the child died otherwise.
int RunInChild(const std::function<int()>& body);

// For use inside such a child: take the identity of nobody (65534) (root reads everything, so
// permission errors need an unprivileged walker), or make the child's mounts its own. False when
// the system refuses, with the reason noted as by Skip.
bool DropPrivileges();
bool PrivateMounts();

// Exit status of a child that found its setting impossible here: the test is skipped.
constexpr int kSkipped = 77;

// In such a child: notes why, for the parent's skip message, and returns kSkipped.
int Skip(const std::string& why);
// In the parent, after RunInChild returned kSkipped: the reason the child noted (or empty).
std::string SkipReason();

}  // namespace talvek::test
