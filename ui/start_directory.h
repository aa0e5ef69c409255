// The directory the window starts with for the program's first command-line argument.
//
// No Qt here: this is a rule on paths and the file system, tested without a window.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvek::ui {

// The directory part of a file path: up to its last separator (with '\\', also up to a drive's
// ':'), without that separator unless it follows another one or a ':'. With '/' the root keeps
// its separator: "/a/b.txt" gives "/a", "/b.txt" gives "/"; with '\\', "C:\a\b.txt" gives "C:\a"
// and "C:\b.txt" gives "C:\". Empty when the path has no separator.
std::string DirectoryPart(std::string_view file, char separator = platform::kSeparator);

// The box's text for argument `arg`: an existing directory as given, an existing file (anything
// that is not a directory) as its directory part, nothing for an empty or missing path. A
// relative argument is taken against the current directory and shown absolute, since the scan
// needs an absolute root.
std::optional<std::string> StartDirectory(const std::string& arg);

}  // namespace talvek::ui
