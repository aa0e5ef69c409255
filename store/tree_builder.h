// A scan's records built from directories met in any order: by a file list's paths, or by the
// saves a merge puts together.
//
// Directories are found or made by name below their parent (a hash of parent and name); sizes
// are added to a directory's own files; Finish sums the tree sizes and moves the records into a
// DirList in the order a walk pushes them (each directory after its subdirectories, children in
// the order they were first met), with the same path ids.
//
// Memory, per directory while building: its DirList path node (16 bytes and its name), two sizes
// (16), a flag byte and a hash slot (8 at most); Finish drops the hash before it adds the 40-byte
// record and an 8-byte child link.
//
// Sums that would pass 2^63 - 1 bytes are not wrapped: Finish refuses them.
#pragma once

#include "scan/dirlist.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvek::store {

class TreeBuilder {
  public:
    using Id = DirList::PathId;
    static constexpr Id kNone = DirList::kNoPath;

    // `root` is the top's whole path, ending with the separator.
    explicit TreeBuilder(std::string_view root);

    Id Root() const { return 0; }
    // The directory `name` (no separator) below `parent`, made when missing; kNone when the
    // list can hold no more paths.
    Id Child(Id parent, std::string_view name);
    // The same, without making it.
    Id Find(Id parent, std::string_view name) const;
    // A new directory below `parent`, which has none of that name, made without the hash: it is
    // never found by Child or Find (a merge's piece below a directory the base did not have).
    Id NewChild(Id parent, std::string_view name);

    // Adds files' bytes to a directory's own.
    void AddOwn(Id dir, int64_t counted, int64_t other);
    // Sets a directory's own bytes, and the part of its tree size that its records do not
    // explain (a walk that stopped early leaves one): the record a save gave for it.
    void SetRecord(Id dir, int64_t rootsize, int64_t rootOther, int64_t extra, int64_t extraOther);
    // A directory with no record of its own (only its path), until a size is given to it.
    void MarkPathOnly(Id dir);

    // Flags kept per directory for a merge.
    enum Flag : uint8_t {
        kPathOnly = 1,  // no record
        kMarked = 2,    // the caller's (a merge marks what a piece brought)
        kCut = 4,       // below it only kMarked directories stay (a piece's root)
        kParent = 8,    // it has subdirectories
    };
    void SetFlag(Id dir, Flag f) { flags_[dir] |= f; }
    bool HasFlag(Id dir, Flag f) const { return flags_[dir] & f; }

    // Puts the subdirectories of `parent` in the order of `names` (those not named after them,
    // as they were) when Finish moves the records out.
    void OrderChildren(Id parent, std::vector<std::string> names);

    size_t size() const { return own_.size(); }
    std::string FullPath(Id dir) const;

    struct Totals {
        int64_t counted = 0;
        int64_t other = 0;
    };
    // Moves the records into `dirs` (emptied first), the totals of their own sizes into
    // `totals` and the top's whole path into `root`. With `trimTop` the top is the deepest
    // directory that holds every other with no files of its own above it (a file list names no
    // root). Returns an error text, empty on success; the builder is spent either way.
    std::string Finish(DirList& dirs, Totals& totals, std::string& root, bool trimTop = false);

  private:
    struct Links;
    size_t Hash(Id parent, std::string_view name) const;
    Id Make(Id parent, std::string_view name);
    std::string_view Name(Id id) const;
    void Grow();
    // The directory the tree starts at: the root, or with `trimTop` the one reached from it
    // through directories with no bytes of their own and a single child.
    Id Top(const Links& links, bool trimTop) const;
    // Adds each directory's record to `out` (its path `topPath` there for `top`), after its
    // children's, with its tree's sizes; true when a sum overflowed.
    bool SumTrees(const Links& links, Id top, Id topPath, bool renumber, DirList& out,
                  Totals& totals);

    DirList paths_;
    std::vector<int64_t> own_, ownOther_;
    std::vector<uint8_t> flags_;
    std::vector<Id> table_;  // open addressing; kNone is empty
    size_t used_ = 0;
    bool overflow_ = false;
    std::string segment_;                                        // scratch
    std::unordered_map<Id, std::pair<int64_t, int64_t>> extra_;  // rare: stopped scans only
    std::unordered_map<Id, std::vector<std::string>> orders_;
};

}  // namespace talvek::store
