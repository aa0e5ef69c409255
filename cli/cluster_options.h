// talvek-cli's options for scans made in pieces and for other tools' file lists.
#pragma once

#include <string>
#include <vector>

namespace talvek::cli {

struct ClusterOptions {
    unsigned split = 0;                  // --split N: N piece roots for DIR instead of a scan
    std::string splitExcludes;           // --split-excludes FILE: the base's patterns go there
    std::string mergeOut;                // --merge OUT BASE PIECE...
    std::vector<std::string> mergeFrom;  // BASE, then the pieces
    std::string listFormat;              // --list-format: how --open and --diff read a file list

    bool Any() const { return split != 0 || !mergeOut.empty(); }
};

// When args[i] is one of these options, takes it (and its values), moves `i` to its last
// argument and returns true; a usage error sets `error` as well. False for any other argument.
bool TakeClusterOption(const std::vector<std::string>& args, size_t& i, ClusterOptions& o,
                       std::string& error);

// Their lines for the --help text.
extern const char kClusterOptionsHelp[];

}  // namespace talvek::cli
