// Scans made in pieces put together: a base scan of a tree that left some directories out, and
// a scan of each of them.
//
// Each piece's root lies below the base's root; the piece takes the place of the directory at
// its root (the base's record for it, a zero record or none, is replaced, and whatever the base
// held below it is dropped), its sizes reach every ancestor in both measures, and its error
// lines follow a protocol line naming it. Directories between the base's records and a piece's
// root that the base does not have are made with nothing of their own.
//
// Refused (the error names the file): a piece outside the base, two pieces with the same root
// or one inside another, pieces whose records were counted in another measure or with other
// options than the base's (a piece may leave out what the base leaves out, and the base may
// leave out more: the patterns that leave out a piece's root are dropped from the merged
// scan's options).
//
// The largest files, kinds and ages are those of every part together when every part keeps them
// (each part's ages against its own scan's start), else left out with a protocol line.
//
// Hard links: with --links-once a file linked from two pieces counts in both (each piece's walk
// counts its links once).
//
// Time and memory are linear in the records: the directories are matched by name below their
// parent (store/tree_builder.h), never by full paths.
#pragma once

#include "scan/dirlist.h"
#include "store/save_format.h"

#include <functional>
#include <string>
#include <vector>

namespace talvek::store {

struct ScanPart {
    std::string file;  // where it came from, for the protocol and errors
    SaveHeader header;
    DirList dirs;
};

// The subdirectories of a directory (its full path) in the order a walk enters them; empty
// when it cannot be read.
using ListingOrder = std::function<std::vector<std::string>(const std::string& dir)>;

// Puts `pieces` into `base`'s tree, giving the merged scan in `header` and `dirs`. The parts
// are spent. Returns an error text, empty on success.
//
// The base's walk never listed a piece's root, so where it falls among its siblings, and so
// the order of equal rows, is asked of `listing` for each directory that holds a piece's root;
// where it gives nothing (the tree is not on this machine), the piece comes after the base's
// subdirectories there and a protocol line says so.
std::string MergeScans(ScanPart& base, std::vector<ScanPart>& pieces, SaveHeader& header,
                       DirList& dirs, const ListingOrder& listing = {});

}  // namespace talvek::store
