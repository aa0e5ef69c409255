// The operating system side of the row actions: open a directory in the file manager, start a
// terminal in it, delete the files directly in it, remove it.
//
// Every function returns 0 on success, otherwise a positive code for the "Error:" box: an errno
// value (the program was not found, the directory is gone, ...) or the exit status of the helper
// program that did the work; on Windows a Win32 error code, or the shell's result for the file
// manager. docs/architecture.md ("Row actions and Copy All") lists what each code means on
// Linux and on Windows.
//
// Helper programs are started from an argument vector, never through a command interpreter, so
// no byte of a path can change what runs. They run detached from this process (their own
// session; nothing for the caller to reap) and inherit its environment.
//
// A path holding a NUL byte is refused before anything is done (EINVAL; on Windows
// ERROR_INVALID_NAME): no file system name holds one, and the system would read the path cut
// short there, as another directory.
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

// Clear and Delete act on `dir`, a row's directory: it begins with `root`, the scan root (ASCII
// letters matched without regard to case; on a name boundary). The root is opened by its path as
// the row spells it, following links as the walk did; everything after it is resolved below the
// root's descriptor following no link at all, so a directory on the way that was replaced by a
// link since the walk is refused (ENOTDIR) instead of followed out of the tree. A `dir` that does
// not lead below the root (no such prefix, a ".." name) is refused with EXDEV. On Windows the
// codes are ERROR_DIRECTORY and ERROR_BAD_PATHNAME, and a junction or any other reparse point
// counts as a link.

// Deletes every entry directly in `dir` that is not a directory: hidden ones too, symbolic links
// themselves (never what they point to). Subdirectories and their contents stay. Goes on past a
// failure and returns the first one.
int DeleteFilesIn(const std::string& root, const std::string& dir);

// Removes `dir`, which succeeds only for an empty directory: an unlinkat(AT_REMOVEDIR) in its
// parent, or an rmdir by its path for the root itself.
int RemoveEmptyDirectory(const std::string& root, const std::string& dir);

// The terminal StartTerminalIn would start, as found on PATH now; empty when there is none.
std::string TerminalProgram();

}  // namespace talvek::platform
