// The directory chooser leaves nothing on disk: shown, accepted and cancelled with HOME and
// XDG_CONFIG_HOME in an empty folder, which stays empty. Qt's settings find their folder once
// per process, so the chooser runs in a child: this test program again, for the case below.

#include "tests/support/qt/modal_answers.h"
#include "tests/support/temp_tree.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <cstdlib>

namespace talvek::test {
namespace {

const char kChildHome[] = "TALVEK_CHOOSER_CHILD_HOME";

TEST(DirectoryChooserChild, OpensAcceptsAndCancels) {
    if (std::getenv(kChildHome) == nullptr) GTEST_SKIP() << "run by the test below";
    auto form = ShowWindow();
    form->Controls().DirectoryEdit1->SetPath("/tmp");
    for (const bool accept : {true, false}) {
        ModalAnswers answers;
        answers.Modal([accept](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            if (accept) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        form->Controls().DirectoryEdit1->Browse();
    }
    EXPECT_EQ(form->Controls().DirectoryEdit1->Path(), "/tmp")
        << "OK at the directory it started at";
}

TEST(DirectoryChooser, WritesNothingToTheUsersHome) {
    ASSERT_EQ(std::getenv(kChildHome), nullptr);
    TempTree home;
    const QString dir = QString::fromStdString(home.root());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildHome), dir);
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral(".config"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DirectoryChooserChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    QStringList left;
    for (QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace talvek::test
