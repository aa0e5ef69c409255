// An opened save's files: the largest files the scan kept (FileTally), grouped by the directory
// that holds them, so that showing a directory finds its files without a search.
#pragma once

#include "scan/file_tally.h"
#include "tui/file_lines.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvek::tui {

class KeptFiles {
  public:
    // `tally` nullptr: the save kept no files.
    explicit KeptFiles(const FileTally* tally);

    // The kept files lying directly in `dir`, whose full path (ending with the separator) is
    // `path`, with the note that the save holds only these.
    FileLines In(Handle dir, const std::string& path) const;

  private:
    std::shared_ptr<const std::vector<KeptFile>> kept_;  // in the tally's order
    std::unordered_map<std::string_view, std::vector<uint32_t>> byDir_;
    bool none_;
};

}  // namespace talvek::tui
