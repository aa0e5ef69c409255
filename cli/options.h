// talvek-cli's command line.
#pragma once

#include "cli/cluster_options.h"
#include "scan/walk_options.h"

#include <optional>
#include <string>
#include <vector>

namespace talvek::cli {

struct Options {
    bool byTree = false;
    bool all = false;
    std::string greater = "1000";
    std::string less = "1";
    unsigned threads = 0;  // 0: the default
    WalkOptions walk;
    bool help = false;
    bool version = false;
    std::string directory;
    // Saved scans (cli/store_commands.h); "-" is standard input or output.
    std::string save;              // --save FILE: the scan is written there too
    std::string open;              // --open FILE: a saved scan instead of a walk
    std::string exportNcdu;        // --export-ncdu FILE: the tree as an ncdu JSON export
    std::string diffOld, diffNew;  // --diff OLD NEW
    ClusterOptions cluster;        // --split, --merge, --list-format (cli/cluster_commands.h)
    bool browse = false;           // --browse: the terminal browser (cli/browse_command.h)
    bool si = false;               // --si: its sizes in powers of 1,000
    // Listings instead of the rows (cli/file_listings.h): at most one of them.
    size_t files = 0;     // --files N: the N largest files
    bool kinds = false;   // --kinds
    bool groups = false;  // --groups, with --kinds: summed by group
    bool ages = false;    // --ages
    bool Listing() const { return files > 0 || kinds || ages; }
};

// The options, or an error message for a usage error.
struct Parsed {
    Options options;
    std::string error;
};

Parsed ParseOptions(const std::vector<std::string>& args);

// The --help text.
const std::string& Usage();

}  // namespace talvek::cli
