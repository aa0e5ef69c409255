// Every record of a generated tree against an independent count made by a Python walk.

#include "scan/scan_dir.h"
#include "tests/core/dir_records.h"
#include "tests/support/command.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#ifndef TALVEK_REFERENCE_WALK
#error "TALVEK_REFERENCE_WALK names the reference script"
#endif

namespace talvek {
namespace {

// Fills the tree from a fixed seed, so a failing seed can be run again. Entries of dirs are empty
// (the root) or end with a slash, so parent + name is a whole path. The appended i keeps the 300
// names distinct.
void Generate(const test::TempTree& t, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> dirs = {""};
    const std::vector<std::string> names = {
        "a", "b c", ".hidden", "\xff\xfe", "ü", "x.y", "long_" + std::string(60, 'n')};
    for (int i = 0; i < 300; ++i) {
        const std::string parent = dirs[rng() % dirs.size()];
        const std::string name = names[rng() % names.size()] + std::to_string(i);
        switch (rng() % 6) {
            case 0:
            case 1:
                t.Dir(parent + name);
                dirs.push_back(parent + name + "/");
                break;
            // A link to "../" leads back up the tree: a walk that followed it would go round in
            // circles.
            case 2:
                t.Link(parent + name, rng() % 2 ? "../" : "/etc/passwd");
                break;
            default: {
                // One size in ten reaches up to 4294967295 << 4 = 68719476720 bytes, just under 64
                // GiB; the others are 0 to 4999.
                const int64_t size = rng() % 10 == 0 ? int64_t(rng()) << 4 : rng() % 5000;
                t.File(parent + name, size);
            }
        }
    }
}

// Sorting the finished lines makes the result independent of the list's order. They sort as text,
// so a size of 10 comes before 9, and the script has to print the same format in the same order.
std::string Records(const DirList& dirs) {
    std::vector<std::string> lines;
    for (const test::DirRecord& r : test::FrontRecords(dirs))
        lines.push_back(std::to_string(r.root) + "\t" + std::to_string(r.tree) + "\t" + r.path);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string Reference(const std::string& root) {
    return test::CommandOutput(std::string("python3 ") + TALVEK_REFERENCE_WALK + " '" + root + "'");
}

TEST(Reference, EveryRecordMatchesAnIndependentCount) {
    for (unsigned seed : {1u, 2u, 3u}) {
        test::TempTree t;
        Generate(t, seed);
        ScanState s;
        ScanDir(s, t.root(), [] {});
        EXPECT_TRUE(s.Log.Lines().empty());
        EXPECT_EQ(Records(s.Dirs), Reference(t.root())) << "seed " << seed;
        EXPECT_EQ(s.TotalBytes, s.Dirs.at(0).dirsize);
    }
}

}  // namespace
}  // namespace talvek
