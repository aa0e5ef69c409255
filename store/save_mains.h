// Every directory's main kind and age class (scan/dir_kinds.h) in TALVEK's save: one header field
// of its own tag, which readers before it skip as a field of a later version (the format's
// version stays). Written only for a scan that kept them (ScanState::DirMains: the window's
// walks); a save without the field opens with none, and the map says its colours need them.
//
//   tag 35, once: the kinds the directories name, the most named first (a count, then each as
//     length and bytes; kOtherKindsName stands for the kinds beyond the table's numbers), the
//     number of paths, then a code per path in the order the path tree lists them (pre-order),
//     as runs: a varint (code << 1 | more), where `more` is followed by a varint of the
//     repeats less 2; code = kind * 9 + age, kind 0 for none, k for the table's k-th, age 0
//     for none, a + 1 for the class a.
// The kinds most named cost a byte a directory before compression, runs of one code (siblings
// alike, directories without files) a few bytes in all.
//
// The header comes before the tree, so a reader keeps the field's bytes and decodes them once
// the tree has made the path ids: the reader's ids follow the tree's order.
#pragma once

#include "scan/dir_kinds.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace talvek::store {

// Appends the field of `mains` for the paths `order` lists (path ids of the list written, in
// the order its tree is written).
void PutMains(std::string& out, const DirKinds& mains, std::span<const uint32_t> order);

// The most bytes the field may hold in a save of `paths` paths.
uint64_t MainsFieldBound(uint64_t paths);

// Decodes the field for paths 0 to `paths` - 1 of the list read into `mains` (made afresh).
// Returns an error text, empty when the field is sound; after an error `mains` is empty.
std::string TakeMains(std::string_view bytes, size_t paths, std::shared_ptr<DirKinds>& mains);

}  // namespace talvek::store
