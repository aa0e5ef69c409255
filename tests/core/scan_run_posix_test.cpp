// A whole START run against a fake front end, with a fixed clock, time zone and locale.

#include "fake_host.h"
#include "scan/dir_kinds.h"
#include "scan/file_tally.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace talvek {
namespace {

using test::FakeHost;
using test::TempTree;

// Each test gets its own fixture, so the count of clock readings and the scan state start fresh. A
// test that calls ScanRun in a loop carries both from one run into the next.
class ScanRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // tzset makes the C library take up the new TZ, which localtime_r is not required to do by
        // itself.
        tzset();
        // The expected lines hold a date and a system error text, and both can vary with the
        // locale.
        std::setlocale(LC_ALL, "C");
        // 2026-12-22 05:49:56 UTC, then 75 s later for every further reading.
        state.Now = [this] {
            // The step makes the readings visible in the log: the first three give 05:49:56,
            // 05:51:11 and 05:52:26, so an extra reading between the logged times would change the
            // lines expected below.
            return platform::TimePoint(std::chrono::seconds(1797918596 + 75 * reads++));
        };
    }
    int reads = 0;
    ScanState state;
};

TEST_F(ScanRunTest, ProtocolOfACompleteRun) {
    TempTree t;
    // Beyond the signed 32-bit range, and a whole number in both units: 3221225472 / 1024 =
    // 3145728 KB, / 1048576 = 3072 MB.
    t.File("a", 3221225472);
    // This byte shows in the exact total but vanishes in whole units: the row of s/ reads 0 KB and
    // the root's stays at 3145728 KB.
    t.File("s/b", 1);
    FakeHost host(state);
    host.directory = t.root().substr(0, t.root().size() - 1);  // no trailing separator
    host.filterOn = false;
    EXPECT_EQ(ScanRun(state, host), RunOutcome::Completed);
    const auto& log = state.Log.Lines();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], "12/22/26 05:49:56");
    EXPECT_TRUE(log[1].starts_with("Volume ID:"));
    // The figures depend on the machine's disk, so just the label and the unit are compared.
    EXPECT_TRUE(log[2].starts_with("Disk size:") && log[2].ends_with(" KB"));
    EXPECT_TRUE(log[3].starts_with("Disk free:") && log[3].ends_with(" KB"));
    EXPECT_EQ(log[4], t.root());
    EXPECT_EQ(log[5], "12/22/26 05:51:11 ( +00:01:15)");
    EXPECT_EQ(log[6], "Total bytes:3221225473  (3072 MB )");
    // Elapsed time counts from the first line, not from the previous one: 2 * 75 s = 00:02:30.
    EXPECT_EQ(log[7], "12/22/26 05:52:26 ( +00:02:30) Sorting done.");
    EXPECT_EQ(state.ScanRoot, t.root());
    EXPECT_EQ(host.rows, (std::vector<std::string>{"3145728 KB  3145728 KB " + t.root(),
                                                   "      0 KB        0 KB " + t / "s/"}));
    EXPECT_TRUE(host.dirEnabled && host.exitEnabled);
    EXPECT_EQ(state.Status.Get(), "");
}

TEST_F(ScanRunTest, PathWithoutDriveEndsAfterTheFirstLine) {
    // None of these starts with '/'. The tilde is not expanded, and a drive letter does not count
    // as a root here.
    for (const char* text : {"", "Select Directory", "docs", "~/x", "C:\\Data"}) {
        FakeHost host(state);
        host.directory = text;
        host.rows = {"previous"};
        EXPECT_EQ(ScanRun(state, host), RunOutcome::NoDrive) << text;
        EXPECT_EQ(host.noDriveBoxes, 1);
        // One line in every round although the state is reused, so a run must drop the log of the
        // run before it.
        EXPECT_EQ(state.Log.Lines().size(), 1u);
        EXPECT_FALSE(host.dirEnabled);
        EXPECT_FALSE(host.exitEnabled);
        EXPECT_EQ(host.rows, std::vector<std::string>{"previous"});
        EXPECT_EQ(state.ScanRoot, text);
    }
}

TEST_F(ScanRunTest, MissingRootCompletesWithOneErrorLine) {
    TempTree t;
    FakeHost host(state);
    host.directory = t / "gone/";
    ScanRun(state, host);
    const auto& log = state.Log.Lines();
    // The eight lines of a complete run plus the error at index 5, which moves the later ones down
    // by one: the total is at 7 instead of 6.
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[4], t / "gone/");  // no second separator
    EXPECT_EQ(log[5], "Error: 2 (No such file or directory) " + t / "gone/");
    EXPECT_EQ(log[7], "Total bytes:0  (0 MB )");
    EXPECT_TRUE(log[2].starts_with("Disk size:"));  // answered for the nearest existing parent
    EXPECT_EQ(state.Dirs.size(), 1u);
}

TEST_F(ScanRunTest, StopDuringTheWalkCompletesTheProtocolWithoutRows) {
    TempTree t;
    for (int i = 0; i < 50; ++i) t.File("d" + std::to_string(i) + "/f", 1);
    FakeHost host(state);
    host.directory = t.root();
    int entries = 0;
    host.onYield = [&] {
        // The tree has 50 directories with a file in each, so the tenth yield falls well before
        // the end of the walk.
        if (++entries == 10) state.StopRequested = true;
    };
    ScanRun(state, host);
    EXPECT_TRUE(host.rows.empty());
    const auto& log = state.Log.Lines();
    ASSERT_EQ(log.size(), 8u);
    // How much was counted by then depends on the order in which the directories are listed, so
    // the number is left open.
    EXPECT_TRUE(log[6].starts_with("Total bytes:"));
    EXPECT_TRUE(log[7].ends_with(") Sorting done."));
    EXPECT_TRUE(host.exitEnabled);
    EXPECT_TRUE(state.StopRequested);
}

// The directories' main kinds are kept only for a front end that asks for them (the window's
// colours): a run that tallies files for the command line keeps none, as their notes cost the
// parallel walk tens of bytes a directory.
TEST_F(ScanRunTest, MainKindsOnlyWhenAsked) {
    TempTree t;
    t.File("a.iso", 4096);
    t.File("s/b.txt", 10);
    FakeHost host(state);
    host.directory = t.root().substr(0, t.root().size() - 1);
    host.filterOn = false;
    for (const bool asked : {false, true}) {
        // A new tally for each round, so that the 2 files expected below are those of this run
        // alone.
        state.Files = std::make_unique<FileTally>();
        // A null DirMains is how a front end declines the kinds; the run must neither create one
        // nor drop the one it was given.
        state.DirMains = asked ? std::make_unique<DirKinds>() : nullptr;
        ASSERT_EQ(ScanRun(state, host), RunOutcome::Completed);
        ASSERT_NE(state.Files, nullptr);
        EXPECT_EQ(state.Files->Total().files, 2);
        ASSERT_EQ(state.DirMains != nullptr, asked);
        if (asked) {
            std::string kinds;  // each directory's main kind, by its path
            // Builds a text such as "=.iso s/=.txt ", where the root's relative path is empty. The
            // checks search in it, so the order of the records does not matter.
            for (size_t i = 0; i < state.Dirs.size(); ++i)
                kinds += state.Dirs.path(i).substr(t.root().size()) + "=" +
                         std::string(
                             state.DirMains->Name(state.DirMains->Of(state.Dirs.at(i).path).kind)) +
                         " ";
            EXPECT_TRUE(kinds.find("=.iso ") != std::string::npos) << kinds;
            EXPECT_TRUE(kinds.find("s/=.txt ") != std::string::npos) << kinds;
        }
    }
}

TEST(Lines, TotalsAndDiskFigures) {
    EXPECT_EQ(TotalLine(3221225472), "Total bytes:3221225472  (3072 MB )");
    EXPECT_EQ(TotalLine(0), "Total bytes:0  (0 MB )");
    // A decimal terabyte divides evenly: 1000000000000 / 1024 = 976562500.
    EXPECT_EQ(DiskLine("Disk size:", 1000000000000), "Disk size:976562500 KB");
}

}  // namespace
}  // namespace talvek
