// The window showing a saved scan: the rows and protocol of the scan, the boxes working on its
// records, and START scanning its root live.

#include "store/open_scan.h"
#include "tests/support/qt/modal_answers.h"
#include "ui/open_saved.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace talvek::test {
namespace {

// The protocol talvek-cli prints for `--open file`.
std::vector<std::string> CliProtocol(const std::string& file) {
    QProcess cli;
    cli.start(QStringLiteral(TALVEK_CLI), {QStringLiteral("--open"), QString::fromStdString(file)});
    cli.waitForFinished(60000);
    std::vector<std::string> lines;
    // The protocol comes on standard error, not on standard output where CliRows finds the rows.
    // Splitting leaves an empty piece after the last newline, so empty pieces are dropped.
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
    ASSERT_EQ(store::OpenScan(file, header, dirs), "");
    auto form = ShowWindow();
    // The records move into the window, so dirs must not be read after this call.
    form->ShowSavedScan(header, std::move(dirs));
    EXPECT_EQ(form->Controls().DirectoryEdit1->Path(), t.typed());
    // CliRows walks the directory afresh, so the saved scan matches it only while the tree is
    // unchanged since the save.
    EXPECT_EQ(RowsOf(*form), CliRows({}, t.typed()));
    EXPECT_EQ(ProtocolOf(*form), CliProtocol(file));

    // No START is clicked for these two boxes, so the new rows must come from the saved records.
    ClickBox(form->Controls().rootsizesort);
    EXPECT_EQ(RowsOf(*form), CliRows({"--tree"}, t.typed()));
    ClickBox(form->Controls().cb_show);
    const auto opened = RowsOf(*form);
    EXPECT_EQ(opened, CliRows({"--tree", "--all"}, t.typed()));

    // This adds 4,096,000 bytes to big, taking its own files from 5,000,000 to 9,096,000, so a
    // live scan gives rows the save cannot.
    t.tree().File("big/new", 4000 * 1024);
    StartScan(*form, t.typed());
    EXPECT_EQ(RowsOf(*form), CliRows({"--tree", "--all"}, t.typed()));
    EXPECT_NE(RowsOf(*form), opened);
}

// From a launcher there is no terminal: the window comes up, and a box over it says why it is
// empty.
TEST(OpenSaved, ADamagedOrMissingFileShowsTheWindowWithABoxGivingTheReason) {
    QTemporaryDir io;
    const std::string damaged = io.filePath(QStringLiteral("d.tvk")).toStdString();
    QFile f(QString::fromStdString(damaged));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TALVEK save\n\x01\x02 not a scan");
    // Closing flushes the buffered bytes, so that OpenScan finds them in the file.
    f.close();
    for (const std::string& file : {damaged, io.filePath(QStringLiteral("none")).toStdString()}) {
        store::SaveHeader header;
        DirList dirs;
        // Opened directly first, to get the reason the box must quote; its wording is not fixed
        // here.
        const std::string reason = store::OpenScan(file, header, dirs);
        ASSERT_FALSE(reason.empty()) << file;
        // The form is not shown here, since ShowSavedFile has to do that itself.
        ui::TForm1 form;
        ModalAnswers answers;
        BoxSeen seen;
        bool windowShown = false;
        answers.Box(
            [&](QMessageBox* box) {
                // Sampled while the box is still up: a check after the call could not tell whether
                // the window came before the box.
                windowShown = form.isVisible();
                box->button(QMessageBox::Ok)->click();
            },
            &seen);
        EXPECT_FALSE(ui::ShowSavedFile(form, file));
        ASSERT_TRUE(answers.Done()) << file;
        EXPECT_TRUE(windowShown) << file;
        EXPECT_EQ(seen.title, "Error");
        EXPECT_EQ(seen.text, QString::fromStdString("Cannot open " + file + ":\n" + reason));
        EXPECT_EQ(form.Rows().RowCount(), 0);
        EXPECT_TRUE(answers.Unexpected().isEmpty());
    }
}

}  // namespace
}  // namespace talvek::test
