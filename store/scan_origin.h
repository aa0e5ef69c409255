// Where the records a window shows come from, and what acting on this machine's directories by
// them may do.
//
// A saved scan names directories of the machine it was made on. Opened elsewhere, its rows name
// this machine's directories of the same paths, which are other directories: Clear or Delete
// would act on data nobody looked at. So a scan made on another machine allows no action on its
// directories (Explore, Console, Clear, Delete, Rescan); one whose machine is unknown (an ncdu
// export, a save made before saves named their machine) allows no Clear or Delete, the actions
// that destroy data, but Explore, Console and Rescan, which only look; one made on this machine
// allows all, and the questions of Clear and Delete say that the list was read from a file and
// when it was scanned. Pure: no system calls, no Qt.
#pragma once

#include "platform/machine.h"
#include "store/save_format.h"

#include <string>

namespace talvek::store {

enum class Source {
    Walk,          // the records of a walk of this run
    ThisMachine,   // a saved scan made on this machine
    OtherMachine,  // a saved scan made on another machine
    Unknown,       // a saved scan that does not say where it was made
};

struct ScanOrigin {
    Source source = Source::Walk;
    std::string file;  // the saved scan's file, as opened
    std::string host;  // the machine it names (OtherMachine)
    std::string when;  // the scan's start as a date and time text; empty when unknown
};

// Where `header`, opened from a file, was made, seen from `here`. Machine identities decide
// when both sides have one; otherwise host names, when both have one.
ScanOrigin OriginOf(const SaveHeader& header, const platform::Machine& here);

enum class Acting { Look, Destroy };  // Explore, Console, Rescan; Clear, Delete

// Why the action may not act on a directory of this list; empty when it may.
std::string Refusal(const ScanOrigin& origin, Acting acting);

// What the question of Clear or Delete adds (a line break first); empty for a walk.
std::string QuestionNote(const ScanOrigin& origin);

}  // namespace talvek::store
