// The largest files of an export holding a 30,000-level chain of directories, each with one file
// of one size: the result is the sorted first 1,000 and the tally holds what those paths take,
// not what the files met on the way down would (measured from inside: MemoryBytes).

#include "store/ncdu_reader.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <tuple>

namespace talvek {
namespace {

constexpr size_t kDepth = 30000;

// The export: /chain/ holds `file` and the directory "d", which holds the same, and so on.
std::string ChainExport(const std::string& file) {
    const std::string entry =
        R"({"name":")" + file + R"(","asize":1000,"dsize":4096,"mtime":1690000000})";
    std::string out = R"([1,2,{"progname":"gen","progver":"1","timestamp":1700000000},)";
    out += R"([{"name":"/chain"},)" + entry;
    for (size_t i = 0; i < kDepth; ++i) out += R"(,[{"name":"d"},)" + entry;
    out.append(kDepth + 1, ']');
    return out + "]\n";
}

TEST(FileTies, ExportOfADeepChainKeepsTheSortedFirstInBoundedMemory) {
    struct Case {
        const char* file;
        size_t firstDepth;  // of the first kept file
        int step;           // of the depths down the list
    };
    // "a" sorts before "d/": the shallowest come first; "f" after: the deepest.
    for (const Case& c : {Case{"a", 0, 1}, Case{"f", kDepth, -1}}) {
        SCOPED_TRACE(c.file);
        test::TempTree io;
        stest::Spit(io / "chain.json", ChainExport(c.file));
        store::ByteSource in(io / "chain.json");
        store::SaveHeader header;
        DirList dirs;
        ASSERT_EQ(store::ReadNcduExport(in, header, dirs), "");
        ASSERT_TRUE(header.files);
        const std::vector<KeptFile> kept = header.files->largest().Sorted();
        ASSERT_EQ(kept.size(), kMostKeptFiles);
        size_t keptBytes = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            std::string want = "/chain/";
            const size_t depth = c.firstDepth + static_cast<size_t>(c.step * static_cast<int>(i));
            for (size_t d = 0; d < depth; ++d) want += "d/";
            ASSERT_EQ(kept[i].path, want + c.file) << i;
            ASSERT_EQ(kept[i].size, 1000);
            keptBytes += kept[i].path.size();
        }
        const size_t longest = std::string_view("/chain/").size() + 2 * kDepth + 1;
        // The kept paths, each held at most twice over, one directory's path, a fixed part.
        EXPECT_LE(header.files->MemoryBytes(), 2 * keptBytes + 2 * longest + (size_t{256} << 10));
    }
}

// Read for its directories alone (the rows, --diff), the export keeps no tally and gives the
// same records: a chain like this one makes the tally the bulk of the reading.
TEST(FileTies, ExportReadForItsDirectoriesAloneKeepsNoTally) {
    test::TempTree io;
    stest::Spit(io / "chain.json", ChainExport("f"));
    store::SaveHeader tallied, plain;
    DirList withFiles, without;
    store::ByteSource a(io / "chain.json"), b(io / "chain.json");
    ASSERT_EQ(store::ReadNcduExport(a, tallied, withFiles), "");
    ASSERT_EQ(store::ReadNcduExport(b, plain, without, /*files=*/false), "");
    EXPECT_TRUE(tallied.files);
    EXPECT_FALSE(plain.files);
    ASSERT_EQ(without.size(), kDepth + 1);
    ASSERT_EQ(without.size(), withFiles.size());
    for (size_t i = 0; i < without.size(); ++i) {
        const DirList::Slot &x = without.at(i), &y = withFiles.at(i);
        ASSERT_EQ(x.path, y.path) << i;
        ASSERT_EQ(without.Segment(x.path), withFiles.Segment(y.path)) << i;
        ASSERT_EQ(without.Parent(x.path), withFiles.Parent(y.path)) << i;
        ASSERT_EQ(std::tie(x.rootsize, x.dirsize, x.rootOther, x.dirOther),
                  std::tie(y.rootsize, y.dirsize, y.rootOther, y.dirOther))
            << i;
    }
    EXPECT_EQ(plain.totalBytes, tallied.totalBytes);
    EXPECT_EQ(plain.lines, tallied.lines);
}

}  // namespace
}  // namespace talvek
