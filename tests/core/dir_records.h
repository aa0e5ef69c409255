// A DirList's records as values a test can compare and print: front first, as a reader sees them.
#pragma once

#include "scan/dirlist.h"

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace talvek::test {

struct DirRecord {
    std::string path;
    int64_t root = 0;  // bytes of the files directly in it
    int64_t tree = 0;  // bytes of its whole subtree
    auto operator<=>(const DirRecord&) const = default;
};

inline void PrintTo(const DirRecord& r, std::ostream* os) {
    *os << r.path << " (" << r.root << ", " << r.tree << ")";
}

inline std::vector<DirRecord> FrontRecords(const DirList& dirs) {
    std::vector<DirRecord> out;
    out.reserve(dirs.size());
    for (size_t pos = 0; pos < dirs.size(); ++pos)
        out.push_back({dirs.path(pos), dirs.at(pos).rootsize, dirs.at(pos).dirsize});
    return out;
}

}  // namespace talvek::test
