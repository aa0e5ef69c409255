// Test fixtures for the row actions: a temporary directory, and stand-in helper programs on a
// private PATH that record how they were started.
#pragma once

#include "tests/support/temp_tree.h"

#include <string>
#include <vector>

namespace talvek::test {

// The shared temporary tree, with files made from their bytes (the actions look at contents).
class Scratch : public TempTree {
  public:
    void File(const std::string& rel, const std::string& bytes = "x") const;
    bool Exists(const std::string& rel) const;  // without following a last link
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
