// Copy All through a real X server: another program (xclip) reads the CLIPBOARD selection and
// must get the rows' bytes exactly, a name that is not UTF-8 included. Skipped on other
// platforms; ctest runs it under Xvfb.

#include "results/rows.h"
#include "tests/support/qt/window_waits.h"
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <string>
#include <vector>

namespace talvek {
namespace {

std::string Row(const std::string& path) {
    std::string row;
    AppendRow(row, 2048, 4096, 1, 1, path);
    return row;
}

TEST(CopyAllX11, AnotherProgramReadsTheExactBytes) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) GTEST_SKIP() << "no xclip";

    ui::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kWindowStateWaitMs));
    std::vector<std::string> rows{Row("/r/plain/"), Row("/r/\xD0\x94\xD0\xB0/"),
                                  Row("/r/bad \xFF\xFE/")};
    const std::string expected = rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2] + "\r\n";
    form.Rows().AddRows(rows);
    form.Controls().b_copy_all->click();

    // xclip asks this process for the selection: the event loop must keep running meanwhile.
    for (const char* target : {"UTF8_STRING", "text/plain"}) {
        QProcess reader;
        reader.start(xclip, {"-o", "-selection", "clipboard", "-t", target});
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000))
            << target;
        EXPECT_EQ(reader.exitCode(), 0) << target;
        EXPECT_EQ(reader.readAllStandardOutput().toStdString(), expected) << target;
    }
}

}  // namespace
}  // namespace talvek
