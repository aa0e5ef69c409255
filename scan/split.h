// A tree cut into pieces of about equal size, to be scanned apart (on a cluster's nodes, or on
// several hosts) and put together again (store/merge.h).
//
// A shallow walk of the root's top levels (kSplitDepth levels below it, with the scan's options:
// what the scan leaves out is not counted) counts the entries of each directory; a directory's
// weight is the entries seen in its subtree. Starting from the root's subdirectories, the
// heaviest candidate is replaced by its subdirectories while it weighs more than a piece's
// share, its subdirectories hold most of it, the shallow walk saw below it and there are no
// more candidates than pieces then; the `pieces` heaviest candidates are the pieces.
// Everything else (the files of the directories above the pieces, and the lighter candidates)
// is left to the base scan, which leaves the pieces out with one pattern each: a piece's path
// relative to the root with the pattern characters escaped; one directly in the root gets its
// first character in brackets beside the separator ("[/d]ata"), which makes it a path pattern
// that matches only there (a plain name would match at any depth).
//
// Fewer pieces come out when the shallow walk finds fewer directories worth one.
#pragma once

#include "scan/walk_options.h"

#include <string>
#include <vector>

namespace talvek {

inline constexpr unsigned kSplitDepth = 3;

struct SplitPlan {
    std::vector<std::string> pieces;    // absolute paths, ending with the separator, sorted
    std::vector<std::string> excludes;  // one pattern a piece, in the same order
    std::string error;                  // the root could not be read
};

// `root` ends with the separator.
SplitPlan PlanSplit(const std::string& root, unsigned pieces, const WalkOptions& options);

// The subdirectories of `dir` (ending with the separator) in the order a walk enters them; empty
// when it cannot be read. A merge of pieces asks it where each piece's root falls.
std::vector<std::string> ListingOrder(const std::string& dir);

// The pattern that leaves out exactly `relative` (a directory's path below the root, without
// the separator at its end) when matched as an exclusion.
std::string ExactPattern(const std::string& relative);

}  // namespace talvek
