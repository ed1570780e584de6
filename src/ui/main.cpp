// Korvane: a joystick or gamepad as a MIDI controller.
#include "devices/joystick_service.h"
#include "settings/profile_check.h"
#include "ui/joycntrl.h"
#include "ui/widgets/aboutbox.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QPointer>

#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    // korvane --check [FILE]: report on the definitions and end, without a display.
    if (argc >= 2 && std::string_view(argv[1]) == "--check")
        return runCheck(argc >= 3 ? argv[2] : "", std::cout, std::cerr);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setWindowIcon(korvaneIcon(KorvaneIcon::Program));

    int rc = 0;
    {
        // Shown while it is created: its first showing initialises the program.
        TJoyCntrl JoyCntrl;
        JoyCntrl.show();

        QPointer<TAboutBox> AboutBox = new TAboutBox(&JoyCntrl);
        AboutBox->hide();
        JoyCntrl.setAboutBox(AboutBox);

        rc = QApplication::exec();
        // The window may own the box; if it does not, it goes here.
        if (AboutBox && !AboutBox->parent()) delete AboutBox;
    }
    // The window has released capture and closed its output: end the device services.
    joystickServicesShutdown();
    return rc;
}
