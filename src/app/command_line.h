// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what to do, and with which profile.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Mode {
        Window,   // the main window (no option)
        Exit,     // --help, --version or a mistake: print `output` and end with `exitStatus`
        Check,    // --check [FILE]: report on the profile's definitions and end
        Headless, // --headless: play the profile's settings without a window
    };
    Mode mode = Mode::Window;
    int exitStatus = 0;
    QString output;    // text for standard output (status 0) or standard error (otherwise)
    QString profile;   // --profile FILE, empty when not given
    QStringList files; // arguments after the options, for a mode that takes them
};

// Reads the arguments, the program's name first, as they come in argv. Needs no application
// object and no display, so --help and --version work on a computer without a screen. The
// options of Qt's own (-platform, -style, -display, ...) are let through for the application
// object that comes after.
CommandLine parseCommandLine(const QStringList& arguments);
CommandLine parseCommandLine(int argc, char** argv);

// Prints a CommandLine of mode Exit where it belongs and returns its exit status.
int finishCommandLine(const CommandLine& commandLine);
