#include "platform/ui/Headless.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Dialog tests run offscreen, also when ctest lists them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Tests drive dialogs themselves; boxes go to the recorder.
    platform::SetHeadlessOverride(false);
    return RUN_ALL_TESTS();
}
