// The operating system side of the row actions: open a directory in the file manager, start a
// terminal in it, delete the files directly in it, remove it.
//
// Every function returns 0 on success, otherwise a positive code for the "Error:" box: an errno
// value (the program was not found, the directory is gone, ...) or the exit status of the helper
// program that did the work. docs/design.md lists what each code means on Linux.
//
// Helper programs are started from an argument vector, never through a command interpreter, so
// no byte of a path can change what runs. They run detached from this process (their own
// session; nothing for the caller to reap) and inherit its environment.
//
// Called on the window's thread. The file manager call waits for its helper (bounded, see
// OpenInFileManager) and runs `idle` about every 10 ms meanwhile, so the window keeps serving
// its events.
#pragma once

#include <functional>
#include <string>

namespace talvek::platform {

// Shows `dir` in the user's file manager: the desktop's FileManager1 service over the session
// bus when it answers, else xdg-open. Waits for the helper's exit status (a helper still
// running after some seconds counts as success).
int OpenInFileManager(const std::string& dir, const std::function<void()>& idle = {});

// Starts a terminal emulator whose working directory is `dir`, without waiting for it. The
// program: $TERMINAL when set (one program name or path, no arguments), else the first of
// x-terminal-emulator and a list of common terminals found on PATH.
int StartTerminalIn(const std::string& dir);

// Deletes every entry directly in `dir` that is not a directory: hidden ones too, symbolic links
// themselves (never what they point to). Subdirectories and their contents stay. `root` is the
// scan root as the user named it and `dir` begins with it: no directory below the root on the way
// to `dir`, and not `dir` itself, may be a link (one swapped in after the question is refused,
// not followed). Goes on past a failure and returns the first one.
int DeleteFilesIn(const std::string& root, const std::string& dir);

// Removes `dir`, which succeeds only for an empty directory. `root` and `dir` as for
// DeleteFilesIn, and a link in their place is refused the same way.
int RemoveEmptyDirectory(const std::string& root, const std::string& dir);

// The terminal StartTerminalIn would start, as found on PATH now; empty when there is none.
std::string TerminalProgram();

}  // namespace talvek::platform
