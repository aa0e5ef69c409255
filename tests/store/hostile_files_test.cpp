// Opened files made to mislead: values no scan can hold, names no file system gives, figures
// that do not add up, and small compressed files that decode to gigabytes. Each is refused as a
// whole (exit status 2 and the reason) or, where the sound reading is clear, read soundly.

#include "store/varint.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace talvek {
namespace {

using stest::Cli;
using stest::Result;

// An export of a root "/r" holding `entries` (JSON text after the root's own entry).
std::string Export(const std::string& entries) {
    return R"([1,2,{"timestamp":0},[{"name":"/r"})" + entries + "]]";
}

void ExpectRefused(const std::string& file, const std::string& reason) {
    const Result r = Cli({"--open", file});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
}

// ncdu takes a size only as a whole number from 0 to 2^63-1 (`ncdu -f` refuses each of these),
// and no file system lists a name that is empty, "." or "..", or holds a NUL or a separator.
TEST(HostileFiles, ExportValuesNcduRefusesAreRefused) {
    test::TempTree io;
    const struct {
        std::string entries;
        const char* reason;
    } cases[] = {
        {R"(,{"name":"f","asize":1e30})", "a size that is not a whole number"},
        {R"(,{"name":"f","asize":1.5})", "a size that is not a whole number"},
        {R"(,{"name":"f","dsize":-5})", "a size that is negative"},
        {R"(,{"name":"f","asize":-0})", "a size that is negative"},
        {R"(,{"name":"f","asize":"12"})", "a size that is not a number"},
        {R"(,{"name":"f","asize":null})", "a size that is not a number"},
        {R"(,{"name":"f","asize":18446744073709551615})", "a size above 9223372036854775807"},
        {R"(,{"name":"f","asize":9223372036854775808})", "a size above 9223372036854775807"},
        {R"(,[{"name":"a\u0000b"}])", "a name holding a NUL byte"},
        {R"(,{"name":"e\u0000x","asize":1})", "a name holding a NUL byte"},
        {R"(,[{"name":"."}])", R"(a name "." or "..")"},
        {R"(,[{"name":".."},{"name":"f","asize":1}])", R"(a name "." or "..")"},
        {R"(,[{"name":""}])", "an empty name"},
        {R"(,[{"name":"a/b"}])", "a name holding a separator"},
        {R"(,[{"name":")" + std::string(766, 'n') + R"("}])",
         "a name longer than a file system allows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.substr(0, 60));
        stest::Spit(io / "x.json", Export(c.entries));
        ExpectRefused(io / "x.json", c.reason);
    }
    // The longest name any file system gives (255 U+FFFD, as gdu writes a name that is not UTF-8).
    std::string longest;
    for (int i = 0; i < 255; ++i) longest += "\xef\xbf\xbd";
    stest::Spit(io / "ok.json", Export(R"(,[{"name":")" + longest + R"("}])"));
    const Result ok = Cli({"--open", io / "ok.json"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("/r/" + longest + "/\n"), std::string::npos);
}

// Sizes ncdu accepts may still add up past 2^63-1: the sums are held there, never wrapped to a
// negative total, and the protocol says so.
TEST(HostileFiles, ExportSumsAreHeldInsteadOfWrapping) {
    test::TempTree io;
    stest::Spit(io / "x.json",
                Export(R"(,{"name":"f","asize":9223372036854775807},)"
                       R"([{"name":"d"},{"name":"g","asize":9223372036854775807}])"));
    const Result r = Cli({"--all", "--open", io / "x.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\nSizes held at 9223372036854775807 bytes: some sums are larger\n"
                         "Total bytes:9223372036854775807 "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out,
              "9007199254740991 KB  9007199254740991 KB /r/\n"
              "9007199254740991 KB  9007199254740991 KB /r/d/\n");
    EXPECT_EQ(r.out.find('-'), std::string::npos);
}

// A save built field by field: a root directory with subdirectories, apparent sizes only.
struct Node {
    Node(std::string s, int64_t r, int64_t d = 0, std::vector<Node> k = {})
        : segment(std::move(s)), root(r), delta(d), children(std::move(k)) {}
    std::string segment;
    int64_t root;
    int64_t delta;  // the tree size less root size and subdirectories' tree sizes
    std::vector<Node> children;
};

size_t CountPaths(const Node& n) {
    size_t c = 1;
    for (const Node& k : n.children) c += CountPaths(k);
    return c;
}

void PutNode(std::string& b, const Node& n) {
    store::PutVarint(b, n.children.size() << 1 | 1);
    store::PutBytes(b, n.segment);
    store::PutSigned(b, n.root);
    store::PutSigned(b, n.delta);
    for (const Node& k : n.children) PutNode(b, k);
}

// `extra` is appended to the header's fields before its end.
std::string Save(int64_t total, const Node& root, const std::string& extra = {}) {
    std::string b = "TALVEK save\n";
    store::PutVarint(b, 1);
    auto number = [&b](uint64_t tag, int64_t v) {
        std::string n;
        store::PutSigned(n, v);
        store::PutVarint(b, tag);
        store::PutBytes(b, n);
    };
    number(1, 1);
    store::PutVarint(b, 2);
    store::PutBytes(b, root.segment);
    number(9, total);
    number(11, static_cast<int64_t>(CountPaths(root)));
    number(12, static_cast<int64_t>(CountPaths(root)));
    b += extra;
    store::PutVarint(b, 0);
    store::PutVarint(b, 1);
    PutNode(b, root);
    return b + "TALVEK end\n";
}

std::string Field(uint64_t tag, const std::string& bytes) {
    std::string b;
    store::PutVarint(b, tag);
    store::PutBytes(b, bytes);
    return b;
}

// A field of the directories' kinds and ages: the table's names, the path count, then the codes
// as written (each a varint: code << 1 | more, a varint of repeats less 2 after a `more`).
std::string MainsField(const std::vector<std::string>& names, uint64_t paths,
                       const std::vector<uint64_t>& codes) {
    std::string b;
    store::PutVarint(b, names.size());
    for (const std::string& n : names) store::PutBytes(b, n);
    store::PutVarint(b, paths);
    for (const uint64_t c : codes) store::PutVarint(b, c);
    return Field(35, b);
}

TEST(HostileFiles, SaveFiguresThatDoNotAddUpAreRefused) {
    test::TempTree io;
    const Node good{"/r/", 10, 0, {{"a/", 5}, {"b/", 0}}};
    stest::Spit(io / "good", Save(15, good));
    const Result opened = Cli({"--all", "--open", io / "good"});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, "0 KB  0 KB /r/\n0 KB  0 KB /r/a/\n0 KB  0 KB /r/b/\n");
    // A field of a later version is passed over, whatever its length.
    stest::Spit(io / "later", Save(15, good, Field(99, std::string(1 << 20, 'x'))));
    EXPECT_EQ(Cli({"--all", "--open", io / "later"}).out, opened.out);
    // Sound mains (".c" of the class "< 1 year" for the root, none for the two below) change
    // nothing the command line shows.
    stest::Spit(io / "mains", Save(15, good, MainsField({".c"}, 3, {(1 * 9 + 4) << 1, 1, 0})));
    EXPECT_EQ(Cli({"--all", "--open", io / "mains"}).out, opened.out);

    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"negative root", Save(-5, {"/r/", -5}), "a directory's root size is negative"},
        {"negative below", Save(5, {"/r/", 10, 0, {{"a/", -5}}}),
         "a directory's root size is negative"},
        {"tree below root", Save(10, {"/r/", 10, -4}),
         "a directory's tree size is smaller than its root and subdirectories"},
        {"tree below parts", Save(15, {"/r/", 10, -3, {{"a/", 5}}}),
         "a directory's tree size is smaller than its root and subdirectories"},
        {"total unlike rows", Save(16, good),
         "the total is not the sum of the directories' root sizes"},
        {"dot", Save(10, {"/r/", 10, 0, {{"./", 0}}}), R"(a name "." or "..")"},
        {"dot dot", Save(10, {"/r/", 10, 0, {{"../", 0}}}), R"(a name "." or "..")"},
        {"NUL", Save(10, {"/r/", 10, 0, {{std::string("a\0b/", 4), 0}}}),
         "a name holding a NUL byte"},
        {"separator", Save(10, {"/r/", 10, 0, {{"a/b/", 0}}}), "a name holding a separator"},
        {"no separator", Save(10, {"/r/", 10, 0, {{"a", 0}}}), "does not end with a separator"},
        {"long name", Save(10, {"/r/", 10, 0, {{std::string(766, 'n') + "/", 0}}}),
         "a name longer than a file system allows"},
        {"long line", Save(15, good, Field(8, std::string(65537, 'l'))),
         "a header field is longer than it may be"},
        {"mains of another tree", Save(15, good, MainsField({".c"}, 2, {1, 0})),
         "the directories' kinds and ages are not those of its tree"},
        {"mains cut short", Save(15, good, MainsField({".c"}, 3, {0})),
         "the directories' kinds and ages are corrupt"},
        {"mains of a kind beyond the table", Save(15, good, MainsField({".c"}, 3, {38, 0, 0})),
         "the directories' kinds and ages are corrupt"},
        {"mains run beyond the paths", Save(15, good, MainsField({".c"}, 3, {1, 5})),
         "the directories' kinds and ages are corrupt"},
        {"mains after the last path", Save(15, good, MainsField({}, 3, {1, 1, 0})),
         "the directories' kinds and ages are corrupt"},
        {"mains naming a kind twice", Save(15, good, MainsField({".c", ".c"}, 3, {1, 1})),
         "the directories' kinds and ages are corrupt"},
        {"mains of an empty name", Save(15, good, MainsField({""}, 3, {1, 1})),
         "the directories' kinds and ages are corrupt"},
        {"mains twice", Save(15, good, MainsField({}, 3, {1, 1}) + MainsField({}, 3, {1, 1})),
         "the directories' kinds and ages come twice"},
        {"mains longer than the tree allows",
         Save(15, good, Field(35, std::string(5'000'000, '\0'))),
         "a header field is longer than it may be"},
        {"rescanned without a tally", Save(15, good, Field(36, "/r/a/")),
         "a rescanned directory before the files' section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stest::Spit(io / "bad", c.bytes);
        ExpectRefused(io / "bad", c.reason);
    }
}

// A zstd frame made of stored bytes and runs of one byte: a run costs 4 bytes per 128 KiB
// (run-length blocks), so a file of a few dozen KB decodes to gigabytes.
class ZstdBomb {
  public:
    ZstdBomb() : frame_("\x28\xb5\x2f\xfd\x00\x38", 6) {}  // no size or checksum; 128 KiB window
    ZstdBomb& Bytes(const std::string& bytes) {
        Block(0, static_cast<uint32_t>(bytes.size()));
        frame_ += bytes;
        return *this;
    }
    ZstdBomb& Run(char c, uint64_t n) {
        for (constexpr uint32_t kMax = 128 * 1024; n > 0;) {
            const auto k = static_cast<uint32_t>(std::min<uint64_t>(n, kMax));
            Block(1, k);
            frame_ += c;
            n -= k;
        }
        return *this;
    }
    std::string End() {
        Block(0, 0, true);
        return frame_;
    }

  private:
    void Block(int type, uint32_t size, bool last = false) {
        const uint32_t h = (last ? 1u : 0u) | uint32_t(type) << 1 | size << 3;
        for (int shift : {0, 8, 16}) frame_ += static_cast<char>(h >> shift & 0xff);
    }
    std::string frame_;
};

// Memory follows the entries: a name of 1 GiB and protocol lines of 16 MiB are refused at once,
// in a process whose address space is far smaller than what they would take.
TEST(HostileFiles, DecompressionBombsAreRefusedWithinLittleMemory) {
    test::TempTree io;
    const std::string name = ZstdBomb()
                                 .Bytes(R"([1,2,{},[{"name":"/r"},[{"name":")")
                                 .Run('a', uint64_t{1} << 30)
                                 .Bytes(R"("}]]])")
                                 .End();
    EXPECT_LT(name.size(), 40'000u);
    stest::Spit(io / "name.json.zst", name);
    ZstdBomb lines;
    std::string start = "TALVEK save\n";
    store::PutVarint(start, 1);
    lines.Bytes(start + Field(2, "/r/"));
    for (int i = 0; i < 64; ++i) {
        std::string line;
        store::PutVarint(line, 8);
        store::PutVarint(line, uint64_t{16} << 20);
        lines.Bytes(line).Run('l', uint64_t{16} << 20);
    }
    stest::Spit(io / "lines.tvk", lines.End());
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"name.json.zst", "a string longer than 65536 bytes"},
        {"lines.tvk", "a header field is longer than it may be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // 256 MiB of address space; sanitizers reserve far more, so they run without the limit.
        const std::string limit =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            "";
#else
            "ulimit -v 262144 && ";
#endif
        const Result r = stest::Run(
            {"/bin/sh", "-c", limit + "exec \"$0\" --open \"$1\"", TALVEK_CLI, io / c.file});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace talvek
