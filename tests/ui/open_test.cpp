// The window showing a saved scan: the rows and protocol of the scan, the boxes working on its
// records, and START scanning its root live.

#include "store/open_scan.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace talvek::test {
namespace {

// The protocol talvek-cli prints for `--open file`.
std::vector<std::string> CliProtocol(const std::string& file) {
    // The protocol arrives on standard error. Empty lines are dropped, since the split leaves one
    // after the last newline.
    QProcess cli;
    cli.start(QStringLiteral(TALVEK_CLI), {QStringLiteral("--open"), QString::fromStdString(file)});
    cli.waitForFinished(60000);
    std::vector<std::string> lines;
    for (const QByteArray& line : cli.readAllStandardError().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

TEST(OpenSaved, ShowsTheScanAndStartScansItsRoot) {
    ScanTree t;
    QTemporaryDir io;
    const std::string file = io.filePath(QStringLiteral("s.tvk")).toStdString();
    QProcess save;
    save.start(QStringLiteral(TALVEK_CLI), {QStringLiteral("--save"), QString::fromStdString(file),
                                            QString::fromStdString(t.typed())});
    ASSERT_TRUE(save.waitForFinished(60000));
    ASSERT_EQ(save.exitCode(), 0);

    store::SaveHeader header;
    DirList dirs;
    // An empty string means success; header and records are then filled in.
    ASSERT_EQ(store::OpenScan(file, header, dirs), "");
    auto form = ShowWindow();
    // The records are moved into the window, so `dirs` is not to be used after this.
    form->ShowSavedScan(header, std::move(dirs));
    EXPECT_EQ(form->Controls().DirectoryEdit1->Path(), t.typed());
    // The expected rows come from a live scan by the CLI, which must agree with the saved one
    // while the tree is unchanged.
    EXPECT_EQ(RowsOf(*form), CliRows({}, t.typed()));
    EXPECT_EQ(ProtocolOf(*form), CliProtocol(file));

    // The clicks add up: this box stays on when the next one is clicked, hence both options there.
    ClickBox(form->Controls().rootsizesort);
    EXPECT_EQ(RowsOf(*form), CliRows({"--tree"}, t.typed()));
    ClickBox(form->Controls().cb_show);
    const auto opened = RowsOf(*form);
    EXPECT_EQ(opened, CliRows({"--tree", "--all"}, t.typed()));

    // Changes the tree after the save, so a live scan and the saved records no longer agree.
    t.tree().File("big/new", 4000 * 1024);
    StartScan(*form, t.typed());
    EXPECT_EQ(RowsOf(*form), CliRows({"--tree", "--all"}, t.typed()));
    // Shows that the new file changed the rows at all; otherwise old rows could have passed the
    // check above.
    EXPECT_NE(RowsOf(*form), opened);
}

}  // namespace
}  // namespace talvek::test
