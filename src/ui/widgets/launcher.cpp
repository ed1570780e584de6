// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick test and calibration program, started beside Korvane.
#include "ui/widgets/launcher.h"

#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace {
const char* const SetupProgram = "jstest-gtk";
}

bool startJoystickSetup(QWidget* parent) {
    // Looked up on PATH and started directly, without a shell and without arguments.
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(SetupProgram));
    if (!program.isEmpty() && QProcess::startDetached(program, {})) return true;

    // Told without waiting for the user: the message box closes itself when dismissed.
    auto* box = new QMessageBox(
        QMessageBox::Information, QObject::tr("Joystick Setup"),
        program.isEmpty()
            ? QObject::tr("No joystick test and calibration program was found.\n"
                          "Korvane starts \"%1\" for this; install it (for example the "
                          "package jstest-gtk) and try again.")
                  .arg(QString::fromLatin1(SetupProgram))
            : QObject::tr("The joystick test and calibration program \"%1\" could not be "
                          "started.")
                  .arg(program),
        QMessageBox::Ok, parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("JoystickSetupMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}
