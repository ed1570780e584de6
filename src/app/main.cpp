// SPDX-License-Identifier: GPL-3.0-or-later
// Korvane: a joystick or gamepad as a MIDI controller.
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/headless.h"
#include "app/signal_close.h"
#include "app/window_close.h"
#include "app/window_gone.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_layer.h"
#include "settings/profile_check.h"
#include "ui/joycntrl.h"
#include "ui/widgets/aboutbox.h"
#include "ui/widgets/fit_on_screen.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <thread>

#include <fontconfig/fontconfig.h>

int main(int argc, char** argv) {
    // Before the application object, which needs a display: --help, --version and --check
    // need none.
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.mode == CommandLine::Mode::Exit) return finishCommandLine(commandLine);
    if (commandLine.mode == CommandLine::Mode::Check) {
        const QString file =
            commandLine.files.isEmpty() ? commandLine.profile : commandLine.files.first();
        return runCheck(QFile::encodeName(file).toStdString(), std::cout, std::cerr);
    }
    signal_close::install();
    if (commandLine.mode == CommandLine::Mode::Headless) {
        midiConnectEarly();
        return runHeadless(argc, argv, QFile::encodeName(commandLine.profile).toStdString());
    }
    preferWaylandWithoutX(argc, argv);
    if (const std::string missing = missingDisplay(argc, argv); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    // Our JACK client opens, and fontconfig reads its configuration and font lists, while Qt
    // starts.
    midiConnectEarly();
    std::thread fontconfig([] { FcInit(); });
    QApplication app(argc, argv);
    fontconfig.join();
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    // The desktop entry the window belongs to, for the desktop's task bar and window list.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvane"));
    QApplication::setWindowIcon(korvaneIcon(KorvaneIcon::Program));

    int rc = 0;
    {
        // Shown while it is created: its first showing initialises the program.
        TJoyCntrl JoyCntrl(QFile::encodeName(commandLine.profile).toStdString());
        fitOnScreen(&JoyCntrl);
        JoyCntrl.show();

        // A top-level box with no parent: TAboutBox keeps the window only to centre on its screen
        // and to bring it to the front on OK.
        QPointer<TAboutBox> AboutBox = new TAboutBox(&JoyCntrl);
        AboutBox->hide();
        JoyCntrl.setAboutBox(AboutBox);

        // A box open (the About box, a message) is closed first, as its OK would: the window's
        // close then goes on as if it had been asked with no box open.
        const auto closeBoxes = [] {
            while (QWidget* modal = QApplication::activeModalWidget())
                if (!modal->close()) break;
        };
        // A signal, or the window destroyed from outside, closes the window as the window
        // manager would, with no box to answer.
        bool closing = false;
        const auto closeUnattended = [&JoyCntrl, &closing, closeBoxes] {
            if (closing) return;
            closing = true;
            closeBoxes();
            JoyCntrl.closeUnattended();
            QApplication::quit();
        };
        signal_close::watch(&JoyCntrl, [closeUnattended](int) { closeUnattended(); });
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            // The window's X window now: On Top changes its flags, for which the platform
            // window makes a new X window (the widget's own winId() keeps the old one).
            const auto windowId = [&JoyCntrl]() -> quintptr {
                const QWindow* w = JoyCntrl.windowHandle();
                return w && w->handle() ? w->winId() : 0;
            };
            watchWindowGone(&JoyCntrl, windowId, closeUnattended);
            // The window manager's close is obeyed with a box open too; someone is there to
            // answer what the close itself may ask.
            void* connection = nullptr;
            if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
                connection = x11->connection();
            watchWindowClose(&JoyCntrl, connection, windowId, [&JoyCntrl, closeBoxes] {
                closeBoxes();
                JoyCntrl.close();
            });
        }

        rc = QApplication::exec();
        // Nothing owns the box, so it goes here, while the window it refers to still exists.
        if (AboutBox && !AboutBox->parent()) delete AboutBox;
    }
    // The window has released capture and closed its output: end the device services.
    joystickServicesShutdown();
    return rc;
}
