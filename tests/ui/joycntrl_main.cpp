// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests run in one QApplication on the offscreen platform.
#include "devices/joystick/joystick_service.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    joystickServicesShutdown();
    return rc;
}
