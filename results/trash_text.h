// The texts of Move to Trash: the question with what the move frees, and its refusals.
#pragma once

#include "scan/trash_frees.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace talvek {

// "1,572,864": the digits of `n` in groups of three.
std::string GroupedDigits(int64_t n);

// The question before a move: the item, what it frees now (nothing: it stays on its file
// system) and once the trash is emptied (human size and exact bytes), then what is held
// elsewhere (links outside the directory, or the file's other links; shared extents) and a
// directory count that could not be read, each only when there is any. A walk that failed says so
// instead of the figures.
std::string TrashQuestion(std::string_view item, const TrashFrees& frees);

// "Can't move to the trash:" / "Can't put back from the trash:", the item and the reason.
std::string TrashRefused(std::string_view item, std::string_view reason);
std::string UndoRefused(std::string_view item, std::string_view reason);

}  // namespace talvek
