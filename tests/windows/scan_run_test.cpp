// The drive check and the disk lines of a START run on Windows.

#include "fake_host.h"
#include "win_tree.h"

#include <gtest/gtest.h>

#include <cctype>

namespace talvek {
namespace {

using test::FakeHost;
using test::WinTree;

std::string DiskSizeLine(const std::string& root) {
    // Whole KB, cut by the division. The -1 of an unknown size would come out as 0 KB, so the
    // caller first asserts that the size is known.
    return "Disk size:" + std::to_string(platform::QueryDiskSpace(root).size / 1024) + " KB";
}

TEST(WindowsScanRun, LowerCaseDriveLetterPassesWithTheDiskLinesOfItsDrive) {
    WinTree t;
    t.File("f", 2048);
    // The path is entered without its separator and with a small drive letter. The log and
    // ScanRoot below must keep that letter and add the separator, while label and size are those
    // of the capital-letter root.
    std::string typed = t.root().substr(0, t.root().size() - 1);  // no trailing separator
    typed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
    const std::string drive = std::string(1, static_cast<char>(std::toupper(typed[0]))) + ":\\";
    ASSERT_GE(platform::QueryDiskSpace(drive).size, 0) << "no size for " << drive;

    ScanState s;
    FakeHost host(s);
    host.directory = typed;
    host.filterOn = false;
    ASSERT_EQ(ScanRun(s, host), RunOutcome::Completed);
    const auto& log = s.Log.Lines();
    // The checks below go by fixed positions, so the count is settled first.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[1], "Volume ID:" + platform::VolumeLabel(drive));
    EXPECT_EQ(log[2], DiskSizeLine(drive));
    EXPECT_TRUE(log[3].starts_with("Disk free:") && log[3].ends_with(" KB")) << log[3];
    EXPECT_EQ(log[4], typed + "\\");
    EXPECT_EQ(log[6], "Total bytes:2048  (0 MB )");
    EXPECT_EQ(s.ScanRoot, typed + "\\");
    EXPECT_EQ(host.rows, std::vector<std::string>{"2 KB  2 KB " + typed + "\\"});
}

TEST(WindowsScanRun, BareDriveBecomesItsRoot) {
    ScanState s;
    FakeHost host(s);
    host.directory = "C:";
    // The drive's whole tree is not the point: stop at its first entry.
    host.onYield = [&s] { s.StopRequested = true; };
    // A run that is stopped early still ends as Completed.
    ASSERT_EQ(ScanRun(s, host), RunOutcome::Completed);
    EXPECT_EQ(s.ScanRoot, "C:\\");
    // Index 4 is read next, the line with the root, which follows the volume and disk lines.
    ASSERT_GE(s.Log.Lines().size(), 5u);
    EXPECT_EQ(s.Log.Lines()[4], "C:\\");
    EXPECT_EQ(s.Dirs.path(0), "C:\\");
}

TEST(WindowsScanRun, PathsWithoutADriveLetterEndAfterTheFirstLine) {
    for (const char* text :
         {"\\\\server\\share", "\\\\server\\share\\dir", "\\temp", "temp", "", "1\\x"}) {
        // A fresh state for each text, since the log lines and the boxes are counted from zero.
        ScanState s;
        FakeHost host(s);
        host.directory = text;
        EXPECT_EQ(ScanRun(s, host), RunOutcome::NoDrive) << text;
        EXPECT_EQ(host.noDriveBoxes, 1) << text;
        EXPECT_EQ(s.Log.Lines().size(), 1u) << text;
    }
}

TEST(WindowsScanRun, RootEndingWithTheSeparatorGetsNoSecondOne) {
    WinTree t;
    ScanState s;
    FakeHost host(s);
    host.directory = t.root();
    ScanRun(s, host);
    // The first test adds a separator to what was typed; here the text must come through
    // unchanged.
    EXPECT_EQ(s.ScanRoot, t.root());
    EXPECT_EQ(s.Log.Lines()[4], t.root());
}

}  // namespace
}  // namespace talvek
