// What the map's kind and age colours are read from: the class of each directory's subtree, and
// the legend's classes.
//
// A subtree's kind is the kind holding most of its bytes, approximated linearly: a directory's
// own files count as its main kind (scan/dir_kinds.h) with its root size, each subdirectory as
// its subtree's kind with its tree size, and the kind with the largest sum is the subtree's.
// Exact sums would need every kind's bytes in every subtree; this needs 2 bytes a directory (1
// for ages) and one pass over the tree, children before their parent. Equal sums: the kind first
// in byte order (for ages: the younger class). A directory with no files below it has none.
//
// The legend's kinds are the scan's largest (FileTally::Kinds): the first `most` by bytes, and
// "other" for the rest; ages are the eight classes, youngest first.
#pragma once

#include "results/treemap_tree.h"
#include "scan/dir_kinds.h"
#include "scan/file_tally.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvek {

// By node: kNoKindNumber for none.
std::vector<uint16_t> SubtreeKinds(const MapTree& tree, const DirKinds& mains);
// By node: kNoAge for none.
std::vector<uint8_t> SubtreeAges(const MapTree& tree, const DirKinds& mains);

// One class of a legend: its text ("jpg  12.0 GB", "< 1 week  3.10 GB"), and the kind it stands
// for (empty for "other" and for ages).
struct LegendClass {
    std::string label;
    std::string kind;
    int64_t bytes = 0;
};
// The `most` largest kinds of the tally and, when there are more, "other" with the rest's bytes.
std::vector<LegendClass> KindClasses(const FileTally& tally, size_t most = 10);
// The eight age classes in order, with their bytes.
std::vector<LegendClass> AgeClasses(const FileTally& tally);

// What a kind or age colouring says when the scan has no tally to colour by.
std::string NoTallyText(bool ages);

}  // namespace talvek
