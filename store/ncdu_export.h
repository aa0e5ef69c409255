// The tree under a root written as an ncdu JSON export (what `ncdu -o` writes), for ncdu and
// gdu to open.
#pragma once

#include <cstdio>
#include <string>

namespace talvek::store {

// Walks `root` on its own (every file and directory) and writes the export to `out`. Returns
// an error text, empty on success; read failures of directories are part of the export.
std::string WriteNcduExport(const std::string& root, std::FILE* out);

}  // namespace talvek::store
