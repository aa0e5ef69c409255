// Both readers on damaged and random input: a clear error or a whole scan, never a crash (run
// under ASan/UBSan too) and never records left behind by a refused file.

#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <random>

namespace talvek {
namespace {

// Opens `bytes` from a file; true when refused with a message and nothing kept, or opened.
struct Opener {
    // The opener has a directory of its own, so the file that Open rewrites never lands in a tree
    // being exported.
    test::TempTree io;
    std::string last;
    bool Open(const std::string& bytes) {
        stest::Spit(io / "f", bytes);
        // A fresh header and list for every call, so records of an earlier input cannot be
        // mistaken for ones left by this one.
        store::SaveHeader h;
        DirList dirs;
        last = store::OpenScan(io / "f", h, dirs);
        // An empty message means the file was opened, and that passes whatever the list holds. A
        // test that demands a refusal must also check that `last` is not empty.
        return last.empty() || dirs.empty();
    }
};

// Small files, one of 1.5 MB, an empty directory, and a name holding a quote and a byte that is
// not UTF-8, so the export has escapes to damage as well. "-o -" sends it to standard output.
std::string SampleExport(const test::TempTree& t) {
    t.File("a/x", 3000);
    t.File("a/b/y", 3000);
    t.File("d/x", 1500 * 1024);
    t.File("odd\xff\"name/f", 10);
    t.Dir("empty/inner");
    return stest::Run({TALVEK_NCDU, "-0", "-o", "-", t.root()}).out;
}

TEST(Fuzz, NcduExportCutAnywhereIsRefused) {
    test::TempTree t;
    const std::string good = SampleExport(t);
    ASSERT_GT(good.size(), 100u);
    Opener o;
    ASSERT_TRUE(o.Open(good));
    ASSERT_EQ(o.last, "");
    // Stops behind the last byte that is neither space nor newline. A cut that loses only the
    // trailing newline would leave complete JSON, which is rightly accepted; the longest prefix
    // tried lacks just the final byte of the document.
    const size_t end = good.find_last_not_of(" \n") + 1;
    for (size_t n = 0; n < end; ++n) {
        EXPECT_TRUE(o.Open(good.substr(0, n)));
        EXPECT_NE(o.last, "") << "a prefix of " << n << " bytes was taken as whole";
    }
}

TEST(Fuzz, FlippedBytesOfBothFormats) {
    test::TempTree t, io;
    const std::string json = SampleExport(t);
    ASSERT_EQ(stest::Cli({"--save", io / "s.tvk", t.root()}).status, 0);
    const std::string save = stest::Slurp(io / "s.tvk");
    // The save without compression is read too: damage behind the checksum reaches the parser.
    const std::string plainSave = stest::Run({"/usr/bin/zstd", "-dc", io / "s.tvk"}).out;
    // Also catches a zstd run that failed and wrote nothing, which would leave no bytes to flip.
    ASSERT_TRUE(plainSave.starts_with("TALVEK save\n"));
    // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(12345);
    Opener o;
    for (const std::string* good : {&json, &save, &plainSave}) {
        for (int round = 0; round < 1500; ++round) {
            std::string bytes = *good;
            // One to four changes. The XOR value is 1 to 255, never 0, so each one alters its
            // byte, though two on the same position can cancel out. The result may still be valid,
            // such as another digit in a JSON size, so no refusal is demanded.
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
            EXPECT_TRUE(o.Open(bytes)) << o.last;
        }
    }
}

// Random token soup with the export's words in it, and random bytes behind the save's magic.
TEST(Fuzz, RandomInput) {
    // Among plain words are a number too large for a double (1e400), a negative one, an escaped
    // NUL and a lone byte that is not UTF-8.
    static const char* tokens[] = {"[",
                                   "]",
                                   "{",
                                   "}",
                                   ",",
                                   ":",
                                   "\"name\"",
                                   "\"asize\"",
                                   "1",
                                   "2",
                                   "-7",
                                   "1e400",
                                   "\"x\"",
                                   "true",
                                   "null",
                                   "\"read_error\"",
                                   "\"excluded\"",
                                   "\"kernfs\"",
                                   "\"/\"",
                                   "\"\\u0000\"",
                                   "\xff"};
    std::mt19937 random(99);
    Opener o;
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds start with a valid export head, so the soup is read where the tree is
        // expected; even rounds damage the head itself.
        std::string bytes = round % 2 ? "[1,2,{}," : "[";
        const int n = 1 + static_cast<int>(random() % 60);
        // Nothing separates the tokens, so neighbours can merge: "1" and "2" become 12, "1" and
        // "-7" become 1-7.
        for (int i = 0; i < n; ++i) bytes += tokens[random() % std::size(tokens)];
        EXPECT_TRUE(o.Open(bytes)) << bytes;
    }
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = "TALVEK save\n";
        // The length may be 0, so the bare magic has to be refused as well.
        const int n = static_cast<int>(random() % 200);
        for (int i = 0; i < n; ++i) bytes += static_cast<char>(random() % 256);
        EXPECT_TRUE(o.Open(bytes));
        EXPECT_NE(o.last, "");
    }
    // The magic numbers of zstd and gzip, so that random bytes reach the decompressors. Neither
    // holds a NUL, which would end the string early.
    for (const char* magic : {"\x28\xb5\x2f\xfd", "\x1f\x8b"}) {
        for (int round = 0; round < 500; ++round) {
            std::string bytes = magic;
            const int n = static_cast<int>(random() % 200);
            for (int i = 0; i < n; ++i) bytes += static_cast<char>(random() % 256);
            EXPECT_TRUE(o.Open(bytes));
            EXPECT_NE(o.last, "");
        }
    }
}

}  // namespace
}  // namespace talvek
