// Two saved scans compared directory by directory.
//
// The comparison keeps a row per changed directory unwritten (DiffChange, 32 bytes) and writes
// its text when asked (DiffRows::Append): `talvek-cli --diff` writes every row, the window only
// those on screen. The rows refer to NEW's records, which must outlive them unchanged; a
// directory gone since OLD keeps its path as text, so OLD's records may go once compared.
#pragma once

#include "scan/dirlist.h"
#include "store/save_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvek::store {

// A row before its text.
struct DiffChange {
    enum Mark : uint8_t { kChanged, kNew, kGone };
    uint64_t rank;       // of the relative path (tree_pairing.h)
    int64_t root, tree;  // bytes, new minus old
    uint32_t ref;        // NEW's slot, or for kGone the index of its path in DiffRows' gone paths
    Mark mark;
};

class DiffRows {
  public:
    DiffRows() = default;
    DiffRows(const DirList& newDirs, std::string root, std::vector<DiffChange> changes,
             std::vector<std::string> gonePaths);

    size_t size() const { return changes_.size(); }
    bool empty() const { return changes_.empty(); }
    const DiffChange& operator[](size_t i) const { return changes_[i]; }
    // The row's text as `talvek-cli --diff` writes it (without the newline).
    void Append(size_t i, std::string& out) const;
    std::string Text(size_t i) const;
    // The full path of row i's directory (NEW's root and its path below it).
    std::string PathOf(size_t i) const;
    size_t MemoryBytes() const;

  private:
    const DirList* newDirs_ = nullptr;
    std::string root_;  // NEW's root, as its header names it
    std::vector<DiffChange> changes_;
    std::vector<std::string> gonePaths_;  // below the root
    size_t rootWidth_ = 0, treeWidth_ = 0;
};

struct DiffResult {
    DiffRows rows;
    std::vector<std::string> protocol;
    std::string error;     // why the two cannot be compared; rows and protocol are empty then
    int64_t change = 0;    // of the total, new minus old
    int64_t oldTotal = 0;  // in NEW's measure
};

// Directories match by their path below each scan's root. A row per directory whose root or
// tree size changed (every directory with `all`): the signed change of its root KB, " KB ", of
// its tree KB, " KB ", its path under the new root, and " (new)" or " (gone)" for one that only
// one scan has. Largest tree growth first; equal changes by path.
// Sizes are compared in the measure NEW counted (apparent or on disk). When OLD counted the
// other one, its records' second measure is taken instead, with a protocol line saying so; an
// OLD without that measure (an older save, an export without it) cannot be compared: `error`.
// Each side's "Sizes:" line, when it has one, follows its "Old:" or "New:" line.
// With `oldTrees`, it is given OLD's tree size of each record of NEW (by slot, in NEW's measure),
// or kNoOldTree for one OLD does not have.
constexpr int64_t kNoOldTree = INT64_MIN;
DiffResult DiffScans(const SaveHeader& oldHeader, const DirList& oldDirs,
                     const SaveHeader& newHeader, const DirList& newDirs, bool all,
                     std::vector<int64_t>* oldTrees = nullptr);

// "+N", "-N" or "0".
std::string SignedText(int64_t v);

}  // namespace talvek::store
