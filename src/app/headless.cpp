// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless.h"

#include "app/signal_close.h"
#include "core/records.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "player/player.h"
#include "settings/file_replace.h"
#include "settings/ini_location.h"
#include "settings/profile.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdarg>
#include <cstring>

namespace {

// The whole text: a line on standard error has no room limit.
std::string errorText(MMRESULT e) {
    char text[4096] = {};
    // When the lookup itself fails, the bare error number stands in, so a log line still says
    // something.
    if (midiOutGetErrorText(e, text, sizeof text) != MMSYSERR_NOERROR)
        std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(e));
    return text;
}

// Writes one prefixed line per call to a stream the caller owns; it is not closed here.
class Log {
public:
    explicit Log(std::FILE* to) : to_(to) {}
    // The format is argument 2 and the values start at 3, because the hidden `this` counts as
    // argument 1.
    __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
        std::fputs("korvane: ", to_);
        va_list args;
        va_start(args, format);
        std::vfprintf(to_, format, args);
        va_end(args);
        std::fputc('\n', to_);
        // Flushed per line, so a reader of a pipe or a log file sees each state change at once and
        // not when a buffer fills.
        std::fflush(to_);
    }

private:
    std::FILE* to_;
};

const char* signalName(int s) {
    switch (s) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace

// Sets the player up from the profile, then lives in the event loop: output, joystick and signal
// callbacks do the rest until a signal quits it. The callbacks hold references to locals of this
// function, which is sound because they outlast exec(). `argc` is a reference since
// QCoreApplication keeps one to it.
int runHeadless(int& argc, char** argv, const std::string& profilePath, std::FILE* logTo,
                const std::function<void(QCoreApplication&)>& started) {
    // Built before the other locals, so it is destroyed after them.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    Log log(logTo);

    KorvaneGlobals& g = Globals;
    g.IniFileName = profilePath.empty() ? locateIniFile() : profilePath;
    Player player(g);
    const PlayerSettings& settings = player.load(Profile(g.IniFileName));
    // A folder, a named pipe or an unreadable file reads as an empty profile: the reason, in the
    // words of --check, tells why nothing is played.
    const FileRead read = readWholeFile(g.IniFileName);
    // Stays empty after a good read, so the %s in the line below adds nothing.
    std::string unread;
    if (read.status != ReadStatus::Ok)
        unread = " (cannot read " + g.IniFileName + ": " +
                 (read.status == ReadStatus::Missing ? "no such file" : read.reason) + ")";
    log.line("headless with %s: %zu slider and %zu button definitions%s, period %u ms, "
             "resolution %u",
             g.IniFileName.c_str(), settings.names.sliders.size(), settings.names.buttons.size(),
             unread.c_str(), g.JoyPeriod, g.JoyResolution);
    // Playing as with the switch at Start: the definitions at the saved selections, and the
    // axes' pause buttons as saved.
    const bool xPaused = g.AxisX.Stop, yPaused = g.AxisY.Stop;
    // The pauses were copied to locals above; applyStops gets those copies later, whatever happens
    // to `g` in between.
    player.selectDefinitions(
        {g.AxisX.ControllerID, g.AxisY.ControllerID, g.Btn1.ControllerID, g.Btn2.ControllerID});

    RememberedOutput& output = player.output();
    // The listener goes in before remember() names the output, so what follows from that call can
    // be logged.
    output.start([&](const RememberedOutput::Event& e) {
        const char* name = e.name.c_str();
        switch (e.kind) {
        case RememberedOutput::Event::Connected:
            log.line("output \"%s\" connected (%s)", name, apiLabel(output.chosenEntry().api));
            break;
        case RememberedOutput::Event::Waiting:
            if (midiDiagnostics().jackLive)
                log.line("output \"%s\" is not there; waiting for it to appear", name);
            else
                log.line("output \"%s\" is not there and the JACK server is not running; "
                         "waiting for them to appear",
                         name);
            break;
        case RememberedOutput::Event::Gone:
            log.line("output \"%s\" is gone; it is connected again when it comes back", name);
            break;
        case RememberedOutput::Event::OpenFailed:
            log.line("output \"%s\" could not be opened: %s; trying again when the outputs "
                     "change",
                     name, errorText(e.error).c_str());
            break;
        default:
            break;
        }
    });
    if (settings.devices.Output == kNoOutputName)
        log.line("the profile names no output (Output=None): nothing is sent; pick an output in "
                 "the window, or set Output in [Settings]");
    else
        output.remember(settings.devices.Output);

    // Set before capture() below. Captured applies the saved pauses just as the direct capture
    // does, while Replugged logs the same words without touching them.
    player.setJoystickListener([&](const JoystickWatch::Event& e) {
        switch (e.kind) {
        case JoystickWatch::Event::Captured:
            player.applyStops(xPaused, yPaused);
            log.line("joystick \"%s\" plugged in; playing", e.name.c_str());
            break;
        case JoystickWatch::Event::Waiting:
            log.line("waiting for a joystick: %s", errorText(e.reason).c_str());
            break;
        case JoystickWatch::Event::Unplugged:
            log.line("joystick gone; waiting for it to come back");
            break;
        case JoystickWatch::Event::Replugged:
            log.line("joystick \"%s\" plugged in; playing", e.name.c_str());
            break;
        default:
            break;
        }
    });
    // What the window shows in More inputs and the monitor.
    player.setTransposeListener([&](int semitones) {
        // %+d prints the sign: 2 gives "+2 semitones", -1 gives "-1 semitone". Zero has a line of
        // its own.
        if (semitones == 0)
            log.line("notes no longer transposed");
        else
            log.line("notes transposed %+d semitone%s", semitones,
                     semitones == 1 || semitones == -1 ? "" : "s");
    });
    // True when a joystick is there from the start. Otherwise nothing is logged here, and the
    // listener's Waiting and Captured cases report what comes.
    if (player.capture()) {
        player.applyStops(xPaused, yPaused);
        log.line("joystick \"%s\"; playing", player.joystick().name().c_str());
    }

    // Set on the first signal, so a second one, such as a repeated Ctrl+C, does not release and
    // close again.
    bool ending = false;
    signal_close::watch(&app, [&](int s) {
        if (ending) return;
        ending = true;
        // The player lets go of the joystick before the output is closed, so that no new playing
        // follows the reset.
        player.release();
        // Read before close(), as the last line tells whether there was an output to reset:
        // without one it is just "SIGTERM: ending".
        const bool open = player.handle() != 0;
        // Two failures are told apart: the callback gets that of the reset, the return value is
        // that of the close. Both are logged, and neither holds up the quit or changes the exit
        // status.
        const MMRESULT closed = output.close([&](MMRESULT reset) {
            log.line("the output could not be reset: %s", errorText(reset).c_str());
        });
        if (closed != MMSYSERR_NOERROR)
            log.line("the output could not be closed: %s", errorText(closed).c_str());
        log.line("%s: %s", signalName(s), open ? "output reset and closed; ending" : "ending");
        QCoreApplication::quit();
    });
    // A zero timer fires once exec() runs, so `started` finds a working event loop and may end it
    // through `app`.
    if (started) QTimer::singleShot(0, &app, [&] { started(app); });
    QCoreApplication::exec();
    // After a signal this is a second release; it is the first when the loop ended another way,
    // for example by `started` quitting the application.
    player.release();
    // Comes after the release and while `app` still exists.
    joystickServicesShutdown();
    return 0;
}
