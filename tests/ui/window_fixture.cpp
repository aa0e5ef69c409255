/*
 * Drives the window through its widgets and runs talvek-cli as a separate process, so that a test
 * can compare what both give for one directory. Clicks go in as mouse events, and results that
 * come later are polled with WaitFor, which keeps the event loop turning; ScanToRows and OpenMap
 * are built on it.
 */
#include "window_fixture.h"

#include "tests/support/qt/window_waits.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace talvek::test {

// The directories are the root, big, big/empty, mid, mid/sub and caf\xe9, which is the 6 of
// kDirectories; the two must change together. All files add up to 9,000,300 bytes.
ScanTree::ScanTree() {
    tree_.File("r", 2000000);
    tree_.File("big/f", 5000000);
    tree_.Dir("big/empty");
    tree_.File("mid/m", 500000);
    tree_.File("mid/sub/s", 300);
    tree_.File("caf\xe9/c", 1500000);
}

std::vector<std::string> CliRows(const std::vector<std::string>& args, const std::string& dir) {
    QStringList argv{QStringLiteral("--threads"), QStringLiteral("1")};
    for (const std::string& a : args) argv << QString::fromStdString(a);
    argv << QFile::decodeName(QByteArray::fromStdString(dir));
    QProcess cli;
    cli.start(QStringLiteral(TALVEK_CLI), argv);
    cli.waitForFinished(60000);
    // The output is split as bytes and not decoded, so the \xe9 in a row reaches the comparison
    // unchanged.
    const QByteArray out = cli.readAllStandardOutput();
    std::vector<std::string> rows;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) rows.push_back(line.toStdString());
    return rows;
}

std::string CliSave(const std::string& dir, const QString& file) {
    QProcess cli;
    cli.start(QStringLiteral(TALVEK_CLI),
              {QStringLiteral("--save"), file, QString::fromStdString(dir)});
    if (!cli.waitForFinished(60000)) return "talvek-cli did not end";
    // The exit status is tested first, because the exit code means nothing after a crash.
    if (cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0) return {};
    return "exit " + std::to_string(cli.exitCode()) + ": " +
           cli.readAllStandardError().toStdString();
}

std::unique_ptr<ui::TForm1> ShowWindow(std::optional<std::string> arg) {
    auto form = std::make_unique<ui::TForm1>(std::move(arg));
    form->show();
    // EXPECT rather than ASSERT, which can only be used in functions returning void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), kWindowStateWaitMs));
    return form;
}

std::vector<std::string> RowsOf(ui::TForm1& form) { return form.Rows().AllRows(); }

std::vector<std::string> ProtocolOf(ui::TForm1& form) {
    std::vector<std::string> lines;
    for (const QString& l : form.Controls().Memo1->Lines()) lines.push_back(l.toStdString());
    return lines;
}

int CountEndingWith(const std::vector<std::string>& lines, const std::string& tail) {
    int n = 0;
    for (const std::string& l : lines) n += l.ends_with(tail) ? 1 : 0;
    return n;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so it is tried at least once, and once more after
    // the last wait: one that comes true during that wait still counts.
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void StartScan(ui::TForm1& form, const std::string& path) {
    form.Controls().DirectoryEdit1->SetPath(path);
    QTest::mouseClick(form.Controls().b_start, Qt::LeftButton);
}

bool ScanToRows(ui::TForm1& form, const std::string& path) {
    StartScan(form, path);
    // A scan that ends without rows gives false, after the full 5000 ms.
    return WaitFor([&] { return !form.Busy() && form.Rows().RowCount() > 0; });
}

ui::MapWindow* OpenMap(ui::TForm1& form, const QSize& size) {
    QTest::mouseClick(form.Controls().b_map, Qt::LeftButton);
    ui::MapWindow* map = form.Map();
    if (map == nullptr || !QTest::qWaitForWindowExposed(map, kWindowStateWaitMs)) return nullptr;
    if (size.isValid()) map->resize(size);
    return WaitFor([&] { return map->Tree() != nullptr; }) ? map : nullptr;
}

}  // namespace talvek::test

void talvek::test::Screenshot(const char* name) {
    const QByteArray dir = qgetenv("TALVEK_SCREENSHOTS");
    if (dir.isEmpty()) return;
    // Hidden windows are skipped, as waiting for their exposure would only run into the timeout.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) (void)QTest::qWaitForWindowExposed(w);
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + "/" +
                                                         QString::fromLatin1(name) + ".png");
}
