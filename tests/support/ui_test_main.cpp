#include <gtest/gtest.h>

#include <QApplication>

#include "shell/caption_face.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The windows and boxes of the tests draw their captions as the program's do.
    quorvane::shell::UseCaptionFace();
    quorvane::shell::UseChineseToolkitTexts();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
