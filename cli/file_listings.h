// talvek-cli's --files, --kinds (--groups) and --ages: the listing a scan's file tally gives.
#pragma once

#include "cli/options.h"
#include "scan/file_tally.h"

#include <string>

namespace talvek::cli {

// The lines the options ask for (Options::Listing()).
std::string ListingText(const Options& o, const FileTally& tally);

// The lines of --diff with --files or --kinds: what grew from `before` to `now`.
std::string GrowthText(const Options& o, const FileTally& before, const FileTally& now);

}  // namespace talvek::cli
