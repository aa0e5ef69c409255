// --export-ncdu: ncdu and gdu read the export and find what they find on the live tree.

#include "store/ncdu_export.h"
#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvek {
namespace {

using stest::Cli;
using stest::MakeSample;
using stest::Result;

TEST(NcduExport, NcduAndGduReadTheTreeFromIt) {
    test::TempTree t, io;
    MakeSample(t);
    const Result plain = Cli({"--all", t.root()});
    const Result run = Cli({"--all", "--export-ncdu", io / "x.json", t.root()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out) << "the rows are the scan's";

    // TALVEK opens its export, and ncdu's re-export of it, with the scan's rows.
    EXPECT_EQ(Cli({"--all", "--open", io / "x.json"}).out, plain.out);
    const Result again = stest::Run({TALVEK_NCDU, "-0", "-f", io / "x.json", "-o", io / "y.json"});
    ASSERT_EQ(again.status, 0) << again.err;
    const Result reopened = Cli({"--all", "--open", io / "y.json"});
    EXPECT_EQ(reopened.status, 0) << reopened.err;
    EXPECT_EQ(reopened.out, plain.out);

    // gdu's totals, apparent and on disk, from the tree, from the export and from ncdu's
    // re-export of it (so ncdu kept the disk sizes and links too).
    const std::string root = t.root().substr(0, t.root().size() - 1);
    for (const bool apparent : {false, true}) {
        std::vector<std::string> live = {TALVEK_GDU, "-n", "-p", "-s", "--no-prefix"};
        if (apparent) live.push_back("-a");
        const Result a = stest::Run([&] {
            auto v = live;
            v.push_back(root);
            return v;
        }());
        EXPECT_NE(a.out, "");
        for (const char* file : {"x.json", "y.json"}) {
            std::vector<std::string> fromFile = live;
            fromFile.insert(fromFile.end(), {"-f", io / file});
            const Result b = stest::Run(fromFile);
            EXPECT_EQ(b.status, 0) << b.err;
            EXPECT_EQ(b.out, a.out) << file << ", apparent: " << apparent;
        }
    }
}

TEST(NcduExport, ToStandardOutputInsteadOfTheRows) {
    test::TempTree t;
    MakeSample(t);
    const Result r = Cli({"--export-ncdu", "-", t.root()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(R"([1,2,{"progname":"talvek")")) << r.out.substr(0, 80);
    EXPECT_EQ(Cli({"--all", "--open", "-"}, r.out).out, Cli({"--all", t.root()}).out);
}

// A relative directory is scanned, and exported, as the absolute path it names.
TEST(NcduExport, ARelativeDirectoryIsExportedByItsAbsolutePath) {
    test::TempTree io;
    io.File("tree/a/f", 5000);
    const Result r =
        stest::Run({TALVEK_CLI, "--export-ncdu", io / "x.json", "tree"}, {}, io.root());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = stest::Slurp(io / "x.json");
    EXPECT_NE(json.find("[{\"name\":\"" + io / "tree\""), std::string::npos) << json;
    EXPECT_EQ(Cli({"--all", "--open", io / "x.json"}).out, Cli({"--all", io / "tree"}).out);
}

std::string TotalOf(const Result& r) {
    const size_t at = r.err.find("Total bytes:");
    return at == std::string::npos ? "(no total)" : r.err.substr(at, r.err.find('\n', at) - at);
}

// The export's walk leaves out what the scan leaves out, with the same matcher: opened, it
// gives the scan's rows and total; ncdu re-exports it, and it equals ncdu's own exclusion.
TEST(NcduExport, ExclusionsShapeTheExportAsTheScan) {
    test::TempTree t, io;
    MakeSample(t);
    const std::vector<std::vector<std::string>> options = {
        {"--exclude", "x"},
        {"--exclude", "a/b", "--exclude", "same?"},
        {"--exclude", "*/c", "--disk-usage", "--links-once"},
    };
    for (const auto& option : options) {
        SCOPED_TRACE(testing::PrintToString(option));
        std::vector<std::string> scan = {"--all"}, exporting;
        for (const std::string& o : option)
            if (o != "--disk-usage" && o != "--links-once") scan.push_back(o);
        exporting = scan;
        scan.push_back(t.root());
        exporting.insert(exporting.end(), option.begin(), option.end());
        exporting.insert(exporting.end(), {"--export-ncdu", io / "x.json", t.root()});
        // The export's reader counts apparent sizes and every link, as the scan without them.
        const Result live = Cli(scan);
        ASSERT_EQ(Cli(exporting).status, 0);
        const Result opened = Cli({"--all", "--open", io / "x.json"});
        EXPECT_EQ(opened.out, live.out);
        EXPECT_EQ(TotalOf(opened), TotalOf(live));
        const Result again =
            stest::Run({TALVEK_NCDU, "-0", "-f", io / "x.json", "-o", io / "y.json"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Cli({"--all", "--open", io / "y.json"}).out, live.out);
    }
    // A name pattern means the same to ncdu: its export of the tree and TALVEK's agree, for
    // TALVEK and for gdu (apparent and on disk).
    ASSERT_EQ(Cli({"--exclude", "x", "--export-ncdu", io / "x.json", t.root()}).status, 0);
    ASSERT_EQ(
        stest::Run({TALVEK_NCDU, "-0", "--exclude", "x", "-o", io / "n.json", t.root()}).status, 0);
    EXPECT_EQ(Cli({"--all", "--open", io / "n.json"}).out,
              Cli({"--all", "--open", io / "x.json"}).out);
    for (const bool apparent : {false, true}) {
        std::vector<std::string> gdu = {TALVEK_GDU, "-n", "-p", "-s", "--no-prefix"};
        if (apparent) gdu.push_back("-a");
        gdu.push_back("-f");
        auto ours = gdu, ncdus = gdu;
        ours.push_back(io / "x.json");
        ncdus.push_back(io / "n.json");
        const Result a = stest::Run(ours), b = stest::Run(ncdus);
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_NE(a.out, "");
        EXPECT_EQ(a.out, b.out) << "apparent: " << apparent;
    }
}

// In a child with mounts of its own: with -x the export marks a tmpfs inside the tree as ncdu
// -x does, and opens with the scan's rows; without it the tmpfs is in the export.
TEST(NcduExport, OneFileSystemLeavesOtherMountsOut) {
    test::TempTree t, io;
    MakeSample(t);
    t.Dir("a/mnt");
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (mount("tmpfs", (t / "a/mnt").c_str(), "tmpfs", 0, "size=4m") != 0)
            return test::Skip(std::string("mounting a tmpfs: ") + std::strerror(errno));
        stest::Spit(t / "a/mnt/data", std::string(70000, 'm'));
        int failures = 0;
        auto check = [&failures](bool ok, const std::string& what) {
            if (!ok) std::fprintf(stderr, "%s\n", what.c_str());
            failures += ok ? 0 : 1;
        };
        for (const bool x : {true, false}) {
            std::vector<std::string> scan = {"--all"};
            if (x) scan.push_back("-x");
            auto exporting = scan;
            scan.push_back(t.root());
            exporting.insert(exporting.end(), {"--export-ncdu", io / "x.json", t.root()});
            const Result live = Cli(scan);
            check(Cli(exporting).status == 0, "export");
            const Result opened = Cli({"--all", "--open", io / "x.json"});
            check(opened.out == live.out,
                  "rows, -x " + std::to_string(x) + ":\n" + opened.out + "\n" + live.out);
            const std::string json = stest::Slurp(io / "x.json");
            check((json.find(R"({"name":"mnt","excluded":"otherfs"})") != std::string::npos) == x,
                  "the otherfs mark");
            check((json.find(R"("name":"data")") != std::string::npos) != x, "the tmpfs file");
        }
        return failures == 0 ? 0 : 1;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0);
}

// In a child under a descriptor limit of 16: a chain 300 levels deep, with a leaf directory
// beside every level (so that the walk comes back to levels it closed), exports whole.
TEST(NcduExport, DepthIsNotBoundedByTheDescriptorLimit) {
    test::TempTree t, io;
    std::string rel;
    for (int i = 0; i < 300; ++i) {
        rel += "d/";
        t.File(rel + "f", 1000 + i);
        t.File(rel + (i % 2 ? "a/g" : "z/g"), 7);
    }
    const Result live = Cli({"--threads", "1", "--all", t.root()});
    const int status = test::RunInChild([&] {
        int openError = 0;
        const auto out = platform::OpenOutput(io / "x.json", openError);
        if (!out) return test::Skip("cannot write the export");
        const rlimit low = {16, 16};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            return test::Skip(std::string("setrlimit: ") + std::strerror(errno));
        std::string error = store::WriteNcduExport(t.root(), *out);
        if (error.empty() && out->Commit() != 0) error = "commit";
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        return error.empty() ? 0 : 1;
    });
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    ASSERT_EQ(status, 0);
    const std::string json = stest::Slurp(io / "x.json");
    EXPECT_EQ(json.find("read_error"), std::string::npos);
    const Result opened = Cli({"--all", "--open", io / "x.json"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, live.out);
    EXPECT_EQ(TotalOf(opened), TotalOf(live));
}

}  // namespace
}  // namespace talvek
