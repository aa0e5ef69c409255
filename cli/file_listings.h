// talvek-cli's --files, --kinds (--groups) and --ages: the listing a scan's file tally gives.
#pragma once

#include "cli/options.h"
#include "scan/file_tally.h"

#include <string>
#include <string_view>
#include <vector>

namespace talvek::cli {

// The lines the options ask for (Options::Listing()), each ending with a line break.
std::string ListingText(const Options& o, const FileTally& tally);

// Why a scan cannot give the listing asked for (none kept, or no times for --ages); empty when
// it can.
std::string ListingRefused(const Options& o, const FileTally* tally);

// The boxes of a run that lists files instead of rows: no row passes the filter (the refresh
// still sorts and logs as for rows).
Options NoRowsShown(Options o);

// `text`'s lines without their line breaks.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of --diff with --files or --kinds: what grew from `before` to `now`.
std::string GrowthText(const Options& o, const FileTally& before, const FileTally& now);

}  // namespace talvek::cli
