// The tree under a root written as an ncdu JSON export (what `ncdu -o` writes), for ncdu and
// gdu to open.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

namespace talvek::store {

// Walks `root` on its own (every file and directory) and writes the export to `out`. Returns
// an error text, empty on success; read failures of directories are part of the export. `stop`,
// when set, ends the walk early with an error (the export is left unfinished, which readers
// refuse).
std::string WriteNcduExport(const std::string& root, std::FILE* out,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace talvek::store
