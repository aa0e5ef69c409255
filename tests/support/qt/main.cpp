// The main of the Qt test programs: Qt's offscreen platform unless a display is chosen.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // ctest's test discovery runs the tests without their environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
