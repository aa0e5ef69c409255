// Scans in pieces: --split, the scans of the pieces and of the base, --merge; and the file lists
// other tools write, opened as scans.

#include "store/merge.h"
#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>

namespace talvek {
namespace {

using stest::Cli;
using stest::Result;

// Blank lines stay as empty strings, and a final line break adds no element: "a\n\nb\n" gives "a",
// "" and "b". The --split test counts on the blank line having an index of its own.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Directories of different weights at several depths, equal sizes in many places (so that the
// order of equal rows shows), hard links inside one piece, a link, a fifo, odd names and an
// empty directory.
void MakeTree(const test::TempTree& t) {
    // Directory top<i> gets 3i + 1 subdirectories with i directories in each, so both count and
    // depth grow the weight: top0 has only s0 with one file, top2 has s0 to s6, each holding d0
    // and d1.
    for (int i = 0; i < 6; ++i) {
        const std::string top = "top" + std::to_string(i) + "/";
        t.File(top + "own", 4096);
        for (int j = 0; j <= i * 3; ++j) {
            const std::string sub = top + "s" + std::to_string(j) + "/";
            // Sizes repeat with j as 1000, 2000, 3000, 1000 and so on, so s0 and s3 of one top tie
            // on their own size.
            t.File(sub + "f", 1000 * (j % 3 + 1));
            for (int k = 0; k < i; ++k) t.File(sub + "d" + std::to_string(k) + "/g", 2048);
        }
    }
    t.File("rootfile", 777);
    t.File("top5/s1/big.iso", 50000);
    t.File("odd/we\nird\xff/f", 3000);
    t.Dir("odd/empty");
    t.Link("top1/link", "../rootfile");
    t.Fifo("top2/fifo");
    // Both names lie in one directory. Pieces are whole directories, so a split cannot put the two
    // links into different scans, where --links-once would count the file twice.
    ASSERT_EQ(link((t / "top4/s2/f").c_str(), (t / "top4/s2/hard").c_str()), 0);
}

// The rows of every view: the default filter and all rows, by root and by tree size.
std::vector<std::vector<std::string>> Views() {
    return {{}, {"--tree"}, {"--all"}, {"--all", "--tree"}};
}

// And what a save keeps of the files: the largest, the kinds, the ages.
std::vector<std::vector<std::string>> FileViews() {
    return {{"--files", "1000"}, {"--kinds"}, {"--kinds", "--groups"}, {"--ages"}};
}

// `a` is taken by value, so the caller's list stays as it was and can serve as the prefix of
// several command lines.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Splits `root` into `n` pieces, scans them and the base with `options`, merges; the merged
// save's path, or empty after a failure noted with ADD_FAILURE.
std::string SplitScanMerge(const test::TempTree& io, const std::string& root, int n,
                           const std::vector<std::string>& options) {
    // The split gets the same options as the scans. With --split-excludes the patterns go to the
    // file "ex", which leaves only the pieces on standard output.
    const Result split =
        Cli(With(options, {"--split", std::to_string(n), "--split-excludes", io / "ex", root}));
    // EXPECT and not ASSERT throughout: gtest's ASSERT macros return without a value, which a
    // function returning a string does not allow.
    EXPECT_EQ(split.status, 0) << split.err;
    const std::vector<std::string> pieces = Lines(split.out);
    const std::vector<std::string> excludes = Lines(stest::Slurp(io / "ex"));
    // One pattern for each piece: the base has to leave out exactly what the pieces bring, or the
    // merge would count a directory twice or lose it.
    EXPECT_EQ(pieces.size(), excludes.size());
    std::vector<std::string> base = options;
    // Each pattern needs an --exclude of its own. They come after those in `options`, so the base
    // has the pieces' exclusions and its own besides.
    for (const std::string& e : excludes) base = With(base, {"--exclude", e});
    EXPECT_EQ(Cli(With(base, {"--save", io / "base.tvk", root})).status, 0);
    // The order of the arguments matters: the file to write, then the base, then the pieces.
    std::vector<std::string> merge = {"--merge", io / "merged.tvk", io / "base.tvk"};
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Later rounds write to the same names. The merge names just the files of this round, so a
        // higher-numbered piece left by an earlier round does not get in.
        const std::string file = io / ("piece" + std::to_string(i) + ".tvk");
        EXPECT_EQ(Cli(With(options, {"--save", file, pieces[i]})).status, 0);
        merge.push_back(file);
    }
    const Result merged = Cli(merge);
    EXPECT_EQ(merged.status, 0) << merged.err;
    return merged.status == 0 ? io / "merged.tvk" : std::string();
}

TEST(SplitMerge, TheMergedPiecesGiveTheRowsOfOneScan) {
    // The saves go to a tree of their own; written below `t` they would be counted by the scans
    // that follow.
    test::TempTree io, t;
    MakeTree(t);
    const std::vector<std::vector<std::string>> kOptions = {
        {}, {"--disk-usage"}, {"--links-once"}, {"-x"}, {"--exclude", "*.iso"}};
    for (const auto& options : kOptions) {
        // The tree has seven directories at the top, top0 to top5 and odd, so eight separate
        // pieces cannot all be top-level ones.
        for (int n : {1, 3, 8}) {
            SCOPED_TRACE(testing::PrintToString(options) + " in " + std::to_string(n));
            const std::string merged = SplitScanMerge(io, t.root(), n, options);
            if (merged.empty()) continue;
            for (const auto& view : Views()) {
                // The counting options go to the direct scan only. The merged save is opened with
                // nothing but the view, so the measure and the exclusions must already be in what
                // it holds.
                const Result one = Cli(With(With(options, view), {t.root()}));
                const Result fromPieces = Cli(With(view, {"--open", merged}));
                EXPECT_EQ(fromPieces.out, one.out) << testing::PrintToString(view);
            }
            for (const auto& view : FileViews()) {
                const Result one = Cli(With(With(options, view), {t.root()}));
                const Result fromPieces = Cli(With(view, {"--open", merged}));
                EXPECT_EQ(fromPieces.status, 0) << fromPieces.err;
                EXPECT_EQ(fromPieces.out, one.out) << testing::PrintToString(view);
            }
        }
    }
}

TEST(SplitMerge, PiecesAreAboutEqualAndTheBaseLeavesOutExactlyThem) {
    test::TempTree t;
    MakeTree(t);
    t.Dir("s1");  // a top-level directory named like the pieces' subdirectories
    const Result r = Cli({"--split", "3", t.root()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // Without --split-excludes the patterns follow the pieces on standard output. This is an
    // ASSERT because the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 7u) << r.out;  // three pieces, a blank line, three patterns
    EXPECT_EQ(lines[3], "");
    // The heaviest tops are the pieces: top5 (15 subdirectories of 5), top4, top3.
    EXPECT_EQ(lines[0], t / "top3/");
    EXPECT_EQ(lines[1], t / "top4/");
    EXPECT_EQ(lines[2], t / "top5/");
    // Patterns start after the blank line at index 3, in the order of the pieces, so index 4
    // belongs to top3.
    EXPECT_EQ(lines[4], "[/t]op3");
}

TEST(SplitMerge, MergesThatCannotBeAreRefusedWithTheReason) {
    test::TempTree io, t, other;
    MakeTree(t);
    other.File("x/f", 10);
    // The base leaves out top1 by a pattern in the form --split prints, so top1.tvk alone would
    // fit it. Each other save differs from that one in a single respect: its root, its measure or
    // one option.
    ASSERT_EQ(Cli({"--save", io / "base.tvk", "--exclude", "[/t]op1", t.root()}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "top1.tvk", t / "top1"}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "top1s1.tvk", t / "top1/s1"}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "disk.tvk", "--disk-usage", t / "top1"}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "once.tvk", "--links-once", t / "top1"}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "iso.tvk", "--exclude", "*.iso", t / "top1"}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "other.tvk", other.root()}).status, 0);
    // `why` is a fragment looked for in the error output. In the last case the piece has an
    // exclusion the base lacks; the reverse, the base's own [/t]op1 missing from a piece, is how a
    // split normally looks and is accepted.
    const struct {
        std::vector<std::string> pieces;
        std::string why;
    } kCases[] = {
        {{"other.tvk"}, "is not below the base's root"},
        {{"base.tvk"}, "is not below the base's root"},
        {{"top1.tvk", "top1.tvk"}, "is also the root of"},
        {{"top1.tvk", "top1s1.tvk"}, "lies inside"},
        {{"disk.tvk"}, "another measure"},
        {{"once.tvk"}, "other options"},
        {{"iso.tvk"}, "leaves out *.iso, which the base does not"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args = {"--merge", io / "out.tvk", io / "base.tvk"};
        for (const std::string& p : c.pieces) args.push_back(io / p);
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 2) << c.why;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        // No case here may write out.tvk, so finding it after any of them means that a refused
        // merge left a file behind.
        EXPECT_NE(access((io / "out.tvk").c_str(), F_OK), 0) << c.why;
    }
    const Result usage = Cli({"--merge", io / "out.tvk", io / "base.tvk"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("at least one PIECE"), std::string::npos) << usage.err;
    // base.tvk and top1.tvk fit together, so where they appear it is the combination of options
    // that is refused. Standard output must stay empty, since a script may be reading pieces from
    // it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--browse", "--split", "2", t.root()},
          {"--kinds", "--merge", io / "out.tvk", io / "base.tvk", io / "top1.tvk"},
          {"--split", "2", "--merge", io / "out.tvk", io / "base.tvk", io / "top1.tvk"},
          {"--split", "0", t.root()},
          {"--list-format", "nul", "--split", "2", t.root()}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "") << testing::PrintToString(args);
    }
}

TEST(SplitMerge, TheProtocolNamesTheBaseAndEachPieceWithTheirErrors) {
    test::TempTree io, t;
    MakeTree(t);
    t.Mode("top2/s3", 0);
    io.Mode("", 0777);  // the unprivileged child writes its saves there
    // The child's findings reach the parent only as its exit status, so each step returns a number
    // of its own: 5, for instance, says that the merge failed.
    const int rc = test::RunInChild([&] {
        // Root may list a directory of mode 0, so without another identity the scan of top2 would
        // meet no error.
        if (!test::DropPrivileges()) return test::kSkipped;
        const std::string piece = io / "p.tvk", base = io / "b.tvk";
        // The base leaves out top2 and so does not meet the closed directory: it must end with 0,
        // while the piece ends with 1 and still writes its save.
        if (Cli({"--save", base, "--exclude", "[/t]op2", t.root()}).status != 0) return 3;
        if (Cli({"--save", piece, t / "top2"}).status != 1) return 4;  // an error line
        const Result r = Cli({"--merge", io / "m.tvk", base, piece});
        if (r.status != 0) return 5;
        const bool named =
            r.err.find("Merged: " + t.root() + " from " + base) != std::string::npos &&
            r.err.find("Merged: " + t / "top2/" + " from " + piece) != std::string::npos;
        const bool error = r.err.find("Error: (13) Permission denied") != std::string::npos ||
                           r.err.find("Error:") != std::string::npos;
        // Both saves count apparent sizes, the default, for which no "Sizes:" line is expected;
        // scans counted on disk do print one.
        const bool noSizes = r.err.find("Sizes:") == std::string::npos;
        return named && error && noSizes ? 0 : 6;
    });
    // This comes before the skip, which returns from the test: an owner without privileges cannot
    // list or empty a directory of mode 0.
    t.Mode("top2/s3", 0755);
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(rc, 0);
}

TEST(SplitMerge, APieceWithoutFilesLeavesThemOutAndSaysSo) {
    test::TempTree io, t;
    MakeTree(t);
    ASSERT_EQ(Cli({"--save", io / "base.tvk", "--exclude", "[/t]op1", t.root()}).status, 0);
    ASSERT_EQ(Cli({"--save", io / "top1.tvk", t / "top1"}).status, 0);
    store::ScanPart base;
    std::vector<store::ScanPart> pieces(1);
    base.file = io / "base.tvk";
    pieces[0].file = io / "top1.tvk";
    // OpenScan returns an empty string on success and a reason otherwise, and fills the header and
    // the directories. MergeScans below reports in the same way.
    ASSERT_EQ(store::OpenScan(base.file, base.header, base.dirs), "");
    ASSERT_EQ(store::OpenScan(pieces[0].file, pieces[0].header, pieces[0].dirs), "");
    // Both saves must hold their files at first; otherwise the null set below would not be what
    // makes the merge drop them.
    ASSERT_TRUE(base.header.files && pieces[0].header.files);
    pieces[0].header.files = nullptr;  // as a save made before the files were kept
    store::SaveHeader merged;
    DirList dirs;
    // A piece without files is no reason to refuse: the merge succeeds, its directories are
    // complete, and only `files` stays null, with a line that says why.
    ASSERT_EQ(store::MergeScans(base, pieces, merged, dirs), "");
    EXPECT_EQ(merged.files, nullptr);
    EXPECT_NE(std::find(merged.lines.begin(), merged.lines.end(),
                        "Merged: the largest files, kinds and ages are left out: not every scan "
                        "keeps them"),
              merged.lines.end());
    EXPECT_FALSE(dirs.empty());
}

// --- file lists --------------------------------------------------------------------------

void Gzip(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // gzwrite takes an unsigned length but returns an int, the count of uncompressed bytes taken,
    // or 0 on an error; `bytes` therefore has to fit an int.
    ASSERT_EQ(gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    // gzclose writes out what is still buffered and the gzip trailer, so the file is complete only
    // after it, and a write error may show only here.
    ASSERT_EQ(gzclose(f), Z_OK);
}

TEST(FileLists, FindsListOfATreeGivesTheWalksRows) {
    test::TempTree io, t;
    // The size depends on i + j alone, so directories under different parents tie: d0/e1 and d1/e0
    // both hold 1010 bytes.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            t.File("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f" + std::to_string(j),
                   1000 * (i + j) + 10);
    t.File("top", 5000);
    t.File("zq\nzq\xff/f", 3000);
    // Directories as markers, files with their sizes, in find's order.
    const std::string dirs = "-type d -printf '-1\\t%p/", files = "-type f -printf '%s\\t%p";
    // These are two characters each, a backslash and a letter or digit, which find's -printf turns
    // into a line break or a NUL byte.
    for (const char* end : {"\\n", "\\0"}) {
        // `dirs` and `files` each end inside an open single quote, closed here after the
        // terminator. The paths of both trees stand unquoted in the script, so they must hold
        // nothing special to the shell.
        const std::string script = "find " + t.root() + " \\( " + dirs + end + "' \\) -o \\( " +
                                   files + end + "' \\) > " + io / "list";
        ASSERT_EQ(stest::Run({"/bin/sh", "-c", script}).status, 0);
        // Compared as a std::string, since == on two char pointers would compare addresses.
        const bool nul = std::string(end) == "\\0";
        std::string list = stest::Slurp(io / "list");
        if (!nul) {  // the name with a line break cannot be in lines
            std::string kept;
            // The line break cuts the odd path into two lines, one ending in "zq" and one starting
            // with it. With "zq" in both halves, this test drops both and no stray half is left to
            // be refused.
            for (const std::string& line : Lines(list))
                if (line.find("zq") == std::string::npos) kept += line + "\n";
            list = kept;
            stest::Spit(io / "list", list);
        }
        for (const auto& view : Views()) {
            std::vector<std::string> walk = view, open = view;
            // The walk must leave out the same directory, or its 3000 bytes would show in the
            // totals of one side only.
            if (!nul) walk = With(walk, {"--exclude", "zq*"});
            const Result w = Cli(With(walk, {t.root()}));
            const Result o = Cli(With(open, {"--open", io / "list"}));
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, w.out) << end << testing::PrintToString(view);
        }
        Gzip(io / "list.gz", list);
        EXPECT_EQ(Cli({"--all", "--open", io / "list.gz"}).out,
                  Cli({"--all", "--open", io / "list"}).out);
    }
}

TEST(FileLists, BadListsAreRefusedWithTheLineNumber) {
    test::TempTree io;
    const struct {
        const char* name;
        std::string bytes;
        std::string why;
    } kCases[] = {
        {"size not a number", "10\t/a/f\nx1\t/a/g\n", "line 2: the size is not a whole number"},
        {"negative size", "10\t/a/f\n-5\t/a/g\n", "line 2: the size is not a whole number"},
        {"size with a fraction", "1.5\t/a/f\n", "line 1: the size is not a whole number"},
        {"size past 2^63", "9223372036854775808\t/a/f\n", "line 1: the size is not a whole"},
        {"no tab", "10\t/a/f\n10 /a/g\n", "line 2: no TAB"},
        {"a name with a line break", "10\t/a/f\n10\t/a/we\nird\n", "line 3: no TAB"},
        {"dot dot", "10\t/a/../f\n", "line 1: a path with \"..\""},
        {"mixed", "10\t/a/f\n10\tb/g\n", "line 2: absolute and relative"},
        {"wrapping sum", "9223372036854775807\t/a/f\n9223372036854775807\t/a/g\n",
         "more than 2^63 - 1 bytes"},
        {"csv open quote", "\"b\",\"k\",\"1\",\"2024-01-01\"\n\"b\",\"k2,\"2\"\n",
         "line 2: a quoted field does not end"},
        {"csv columns", "b,k,1,2024\nb,k2\n", "line 2: fewer columns"},
        {"csv bad escape", "b,a%2,1,x\n", "line 1: a key with a bad percent-encoding"},
        {"csv second bucket", "b,k,1,x\nc,k,1,x\n", "line 2: a second bucket"},
    };
    for (const auto& c : kCases) {
        stest::Spit(io / "l", c.bytes);
        const Result r = Cli({"--open", io / "l"});
        EXPECT_EQ(r.status, 2) << c.name;
        // No rows at all, even when the lines before the bad one were good: a partial list must
        // not pass for a scan.
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.name << ": " << r.err;
    }
    // A gzip file cut short.
    std::string many;
    // Enough lines that half of the compressed file still unpacks to many good ones; it must be
    // refused all the same.
    for (int i = 0; i < 20000; ++i) many += "10\t/a/f" + std::to_string(i) + "\n";
    Gzip(io / "l.gz", many);
    const std::string whole = stest::Slurp(io / "l.gz");
    stest::Spit(io / "l.gz", whole.substr(0, whole.size() / 2));
    const Result cut = Cli({"--open", io / "l.gz"});
    EXPECT_EQ(cut.status, 2) << cut.err;
    EXPECT_EQ(cut.out, "");
    // The format named: lines are not records.
    stest::Spit(io / "l", "10\t/a/f\n20\t/b/g\n");
    const Result named = Cli({"--all", "--list-format", "nul", "--open", io / "l"});
    EXPECT_EQ(named.status, 0) << named.err;
    // Without a NUL the whole file is one record of size 10, with the path "/a/f\n20\t/b/g\n". Its
    // last slash stands before "g", so the directory shown is "/a/f\n20\t/b/", line break and TAB
    // included.
    EXPECT_NE(named.out.find("/a/f\n20\t/b/\n"), std::string::npos) << named.out;
    EXPECT_EQ(Cli({"--list-format", "xml", "--open", io / "l"}).status, 2);
}

TEST(FileLists, AnInventoryCsvGivesTheBucketsPrefixes) {
    test::TempTree io;
    const std::string csv =
        "Bucket,Key,Size,LastModifiedDate\n"
        "\"logs\",\"2026/jan/a.log\",\"1000\",\"2026-01-02T00:00:00.000Z\"\n"
        "\"logs\",\"2026/jan/b%2Cc.log\",\"2000\",\"2026-01-02T00:00:00.000Z\"\n"
        "\"logs\",\"2026/feb%2Fx/my+file\",\"4000\",\"2026-02-02T00:00:00.000Z\"\n"
        "\"logs\",\"2026/empty/\",\"0\",\"2026-02-02T00:00:00.000Z\"\n"
        "\"logs\",\"top\",\"500\",\"2026-02-02T00:00:00.000Z\"\n";
    // Without the heading the columns are taken as bucket, key, size, and the rows must come out
    // the same.
    for (bool header : {true, false}) {
        stest::Spit(io / "inv.csv", header ? csv : csv.substr(csv.find('\n') + 1));
        const Result r = Cli({"--all", "--tree", "--open", io / "inv.csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        // Keys are percent-decoded before they are cut at slashes: feb%2Fx becomes feb/ with x/ in
        // it. KB are rounded down: jan/ holds 1000 + 2000 = 3000 bytes, shown as 2; 2026/ holds
        // 7000, shown as 6; the bucket, with the 500 of "top", 7500, shown as 7. The key ending in
        // a slash gives an empty directory.
        EXPECT_EQ(r.out,
                  "0 KB  7 KB s3://logs/\n"
                  "0 KB  6 KB s3://logs/2026/\n"
                  "0 KB  3 KB s3://logs/2026/feb/\n"
                  "3 KB  3 KB s3://logs/2026/feb/x/\n"
                  "2 KB  2 KB s3://logs/2026/jan/\n"
                  "0 KB  0 KB s3://logs/2026/empty/\n")
            << r.err;
    }
}

}  // namespace
}  // namespace talvek
