// The tally's figures and the directories' mains as text, for tests that compare two walks (or a
// walk and a save) with one EXPECT_EQ and see every difference in its message.
#pragma once

#include "scan/dir_kinds.h"
#include "scan/file_tally.h"
#include "scan/scan_state.h"

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace talvek::test {

// Kinds, ages and the largest files, a line each, in the tally's order.
inline std::string Text(const FileTally& f) {
    std::ostringstream out;
    for (const KindCount& k : f.Kinds())
        out << k.kind << ' ' << k.count.files << ' ' << k.count.bytes << ' ' << k.count.other
            << '\n';
    for (const FileCount& a : f.ages()) out << a.files << ' ' << a.bytes << '\n';
    for (const KeptFile& k : f.largest().Sorted())
        out << k.size << ' ' << k.other << ' ' << k.mtime << ' ' << k.path << '\n';
    return out.str();
}

// Kept files as "SIZE PATH" lines, in the order given.
inline std::string Text(const std::vector<KeptFile>& files) {
    std::ostringstream out;
    for (const KeptFile& f : files) out << f.size << ' ' << f.path << '\n';
    return out.str();
}

// Each record's main kind (by name) and age class, by its path.
inline std::map<std::string, std::pair<std::string, int>> Mains(const ScanState& s) {
    std::map<std::string, std::pair<std::string, int>> out;
    for (size_t i = 0; i < s.Dirs.size(); ++i) {
        const OwnMain m = s.DirMains->Of(s.Dirs.at(i).path);
        out[s.Dirs.path(i)] = {std::string(s.DirMains->Name(m.kind)), m.age};
    }
    return out;
}

}  // namespace talvek::test
