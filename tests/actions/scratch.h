// Test fixtures for the row actions: a temporary directory, and stand-in helper programs on a
// private PATH that record how they were started.
#pragma once

#include <string>
#include <vector>

namespace talvek::test {

// A fresh directory under TMPDIR, removed with everything in it at the end. Paths end with '/'.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& root() const { return root_; }
    std::string operator/(const std::string& rel) const { return root_ + rel; }

    void Dir(const std::string& rel) const;
    void File(const std::string& rel, const std::string& bytes = "x") const;
    void Link(const std::string& rel, const std::string& target) const;
    bool Exists(const std::string& rel) const;  // without following a last link

  private:
    std::string root_;
};

// Stand-in programs in a directory of their own that becomes the whole PATH while this lives
// (the previous PATH and TERMINAL come back at the end). Each stand-in writes its working
// directory and then its arguments, one per line, to <name>.log beside it, ends the log with a
// line "end", and exits with the status it was given.
class StandIns {
  public:
    StandIns();
    ~StandIns();

    void Add(const std::string& name, int exitStatus = 0) const;
    const std::string& dir() const { return scratch_.root(); }
    // The log of `name`'s last run, waiting up to a few seconds for a detached one to finish;
    // empty when it did not run.
    std::vector<std::string> Log(const std::string& name) const;
    bool Ran(const std::string& name) const;
    void Forget(const std::string& name) const;  // removes the log of the last run

  private:
    Scratch scratch_;
    std::string oldPath_;
    std::string oldTerminal_;
    bool hadTerminal_ = false;
};

}  // namespace talvek::test
