// Outputs that a writer streams bytes into: standard output, or a file that is replaced whole.
//
// A file named as an output is never written in place. Its bytes go to a temporary file in the
// same directory (a new hidden name, created exclusively), which Commit flushes to the disk and
// renames over the file, the directory then flushed too. Until the rename the file is as it was:
// a reader sees the old file whole, a full disk leaves it untouched, and two writers at once leave
// one whole file (the last to commit). Whatever ends the writing before Commit (a failure, the
// destructor, a stop signal that makes the program unwind, SIGPIPE at its default) removes the
// temporary file. An existing regular file keeps its permission bits; a link to one is followed,
// so the file it names is replaced. A name that exists and is not a regular file (a fifo, a
// terminal, /dev/null) cannot be replaced and is written directly.
//
// After a stop signal (StopOnInterrupt) every write ends at once, also one blocked on a pipe that
// is never read, and reports kInterrupted.
//
// Threads: an Output belongs to one thread at a time; any number may exist at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace talvek::platform {

// What Write reports once a stop signal came (no system error code has this value).
constexpr int kInterrupted = -1;

class Output {
  public:
    virtual ~Output() = default;
    // 0 when every byte went out; else the first failure (the system's error code, or
    // kInterrupted), after which nothing more is written and every call reports it again.
    virtual int Write(std::string_view bytes) = 0;
    // The first failure so far, 0 while none.
    virtual int Failure() const = 0;
    // Makes what was written the output: the rename of a replaced file. 0, or the failure (the
    // file then is as it was, unless only the directory's flush after the rename failed).
    virtual int Commit() = 0;
};

// "-" is standard output; anything else a file as described above. On failure nullptr, with
// the system's error code in `error` (a directory: EISDIR or its Windows code).
std::unique_ptr<Output> OpenOutput(const std::string& path, int& error);

// Whether outputs named `a` and `b` would write into one file, so that one would be lost: both
// "-"; or one file (the same device and inode, links followed; "-" stands for what standard
// output is), unless it is a character device (a terminal, /dev/null), which loses nothing; or,
// where neither exists yet, the same name in the same directory.
bool SameOutput(const std::string& a, const std::string& b);

}  // namespace talvek::platform
