// Opening a saved scan of either kind: a TALVEK save, or an ncdu JSON export (as ncdu and gdu
// write them), plain or compressed with gzip or zstd, told apart by their bytes.
#pragma once

#include "scan/scan_state.h"
#include "store/file_list.h"
#include "store/save_format.h"

#include <optional>
#include <string>

namespace talvek::store {

// Reads `path` ("-": standard input) into `header` and `dirs`. Returns an error text, empty on
// success; on error `dirs` is empty. Another tool's file list (store/file_list.h) is told by its
// first bytes too, unless `list` names its format. With `files` false an ncdu export's files
// are not tallied (header.files stays empty): what only its directories are read for.
std::string OpenScan(const std::string& path, SaveHeader& header, DirList& dirs,
                     std::optional<ListFormat> list = std::nullopt, bool files = true);

// Makes `state` hold the opened scan as the walk would have left it: root, start time, total
// records (moved from `dirs`), how it counted, its tally and its directories' kinds and ages
// (shared with the header). The protocol is left to the caller.
void AdoptScan(ScanState& state, const SaveHeader& header, DirList&& dirs);

// The header of a scan that just ran in `state`, for WriteSave. `sorted` is when its list
// refresh logged its end; the protocol's last line (that refresh's) is left out. The
// directories' kinds and ages are the state's own (shared), written with the tally.
SaveHeader HeaderOfRun(const ScanState& state, platform::TimePoint sorted, unsigned threads);

}  // namespace talvek::store
