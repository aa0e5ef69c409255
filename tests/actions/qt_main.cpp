// The window tests of the row actions run on Qt's offscreen platform unless one is chosen.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // ctest's test discovery runs this binary without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
