// SPDX-License-Identifier: GPL-3.0-or-later
// The end-to-end window tests: one QApplication on the offscreen platform, and the joystick
// service ended before it goes.
#include "devices/joystick/joystick_service.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // SDL's virtual joysticks only: no device of the machine comes first.
    if (qEnvironmentVariableIsEmpty("SDL_JOYSTICK_DISABLE_UDEV"))
        qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    joystickServicesShutdown();
    return rc;
}
