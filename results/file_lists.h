// The text of the file listings: the largest files, the kinds (or their groups) and the ages.
//
// Every line's sizes are KB (bytes div 1024) in the measure the scan counted, right-aligned to
// the widest of the listing, as the rows write them:
//   files: "KB KB  YYYY-MM-DD  PATH" (the date modified, local time), largest first;
//   kinds: "KB KB  FILES  SHARE %  KIND", largest first, SHARE the bytes' share of all the
//          files' bytes in percent with one decimal (FILES and SHARE right-aligned too);
//   ages:  the same with the age class for KIND, youngest first, every class.
// A comparison of two scans writes growth instead: "+KB KB  ..." (or "-KB") and "(new)".
#pragma once

#include "scan/file_tally.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace talvek {

// The first `count` of `files` (sorted), one line each. `date` writes the date of an mtime.
std::string FilesListing(const std::vector<KeptFile>& files, size_t count,
                         const std::function<std::string(int64_t)>& date);

// Kinds (or groups), in the order given, against `totalBytes`.
std::string KindsListing(const std::vector<KindCount>& kinds, int64_t totalBytes);

std::string AgesListing(const std::array<FileCount, kAgeClasses>& ages);

// The bytes' share of `total` in tenths of a percent, rounded half up (0 when total is 0).
int64_t ShareTenths(int64_t bytes, int64_t total);

// Comparison of two scans' files: the files among `now`'s first `count` that are new or larger
// than in `before` (which holds only its kept files: one not there is new), larger growth
// first: "+KB KB  YYYY-MM-DD  PATH" or "(new)" after the date.
std::string FilesGrowth(const std::vector<KeptFile>& before, const std::vector<KeptFile>& now,
                        size_t count, const std::function<std::string(int64_t)>& date);

// The change per kind from `before` to `now`, largest growth first (then the kind): "+KB KB  +FILES
// KIND", with "-" for a shrink; kinds whose bytes and files did not change are left out.
std::string KindsGrowth(const std::vector<KindCount>& before, const std::vector<KindCount>& now);

}  // namespace talvek
