// The text of a list row, and which records the size filter shows.
#pragma once

#include "scan/dirlist.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace talvek {

// Characters of v written in decimal (the minus sign counting).
int DecimalWidth(int64_t v);

// (rootsize div 1024) right-aligned to w1, " KB ", " ", (dirsize div 1024) right-aligned to w2,
// " KB ", then the path's bytes as they are.
void AppendRow(std::string& out, int64_t rootsize, int64_t dirsize, int w1, int w2,
               std::string_view path);

// A row before it is text: what AppendRow and the path need. A front end that keeps very many
// rows (the window) keeps these, 24 bytes each, and writes a row's text when it is asked for
// (AppendListRow); the record's path node stays valid until the list is emptied.
struct ListRow {
    int64_t rootsize = 0;
    int64_t dirsize = 0;
    DirList::PathId path = DirList::kNoPath;
    uint8_t w1 = 0;
    uint8_t w2 = 0;
};

// The row's text: AppendRow followed by the path's bytes in `dirs`.
void AppendListRow(std::string& out, const DirList& dirs, const ListRow& row);

// Shown when the filter is off, or the root size is below less KB or above gr KB (strictly;
// compared exactly, also where KB × 1024 would leave the 64-bit range).
bool Shown(int64_t rootsize, bool filterOn, int64_t gr, int64_t less);

}  // namespace talvek
