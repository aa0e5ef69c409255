// talvek-cli --split and --merge: a tree scanned in pieces, and the pieces put together.
#pragma once

#include "cli/options.h"
#include "store/file_list.h"

#include <optional>
#include <string>

namespace talvek::cli {

// --split N DIR: the piece roots on standard output, one a line, then a blank line and the base
// scan's --exclude patterns (or those into --split-excludes FILE). 0, or 2 when DIR cannot be
// read or the output not written.
int RunSplit(const Options& o);

// --merge OUT BASE PIECE...: 0, or 2 after a message when a file cannot be read or merged, or
// OUT not written.
int RunMerge(const Options& o);

// The format --list-format names (none without it); an error text for a name it does not know.
std::string ListFormatOf(const Options& o, std::optional<store::ListFormat>& format);

}  // namespace talvek::cli
