/*
 * Plays the joystick through the MIDI output without a window and logs what happens until a signal
 * ends the run. The profile is read into the shared globals first; the remembered output and the
 * joystick watch then report connections and losses through callbacks that write to the same log.
 * The MIDI handle is handed to both the output and the player, so it ties the two together.
 * Everything after setup happens inside the Qt event loop, and the signal callback stops the
 * joystick before it closes the output.
 */
#include "ui/headless.h"

#include "core/extra_inputs.h"
#include "core/records.h"
#include "devices/joystick_player.h"
#include "devices/joystick_service.h"
#include "devices/joystick_watch.h"
#include "devices/midi_layer.h"
#include "devices/remembered_output.h"
#include "settings/ini_location.h"
#include "settings/player_settings.h"
#include "settings/settings_data.h"
#include "ui/signal_close.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdarg>
#include <cstring>

namespace {

// Falls back to the bare number when MIDI has no text for the code, so 9999 could read "error
// 9999". The reasons for a missing joystick pass through here too.
std::string errorText(MMRESULT e) {
    char text[256] = {};
    if (midiOutGetErrorText(e, text, 255) != MMSYSERR_NOERROR)
        std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(e));
    return text;
}

class Log {
public:
    explicit Log(std::FILE* to) : to_(to) {}
    // The attribute's 2 and 3 count the hidden this as argument 1, so the compiler checks the
    // arguments against the format.
    __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
        std::fputs("korvane: ", to_);
        va_list args;
        va_start(args, format);
        std::vfprintf(to_, format, args);
        va_end(args);
        std::fputc('\n', to_);
        // Flushed after each line, as a log that goes to a pipe or file would otherwise sit in the
        // buffer.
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

// argc is a reference because QCoreApplication keeps it for its whole life. An empty profilePath
// means the ini file is located instead.
int runHeadless(int& argc, char** argv, const std::string& profilePath, std::FILE* logTo,
                const std::function<void(QCoreApplication&)>& started) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    Log log(logTo);

    KorvaneGlobals& g = Globals;
    g.IniFileName = profilePath.empty() ? locateIniFile() : profilePath;
    const Profile profile(g.IniFileName);
    const PlayerSettings settings = loadPlayerSettings(profile, g);
    midiSetSynthSoundFont(loadSettings(profile).SoundFont);
    joySetPreferred(settings.devices.Joystick);
    log.line("headless with %s: %d slider and %d button definitions, period %u ms, resolution %u",
             g.IniFileName.c_str(), settings.sliderCount, settings.buttonCount, g.JoyPeriod,
             g.JoyResolution);

    // Declared before the output and the player, so it outlives both; 0 means that no output is
    // open.
    HMIDIOUT handle = 0;
    RememberedOutput output(handle);
    // The callback is in place before remember(), so the first attempt to connect is logged too.
    output.start([&](const RememberedOutput::Event& e) {
        const char* name = e.name.c_str();
        switch (e.kind) {
        case RememberedOutput::Event::Connected:
            log.line("output \"%s\" connected (%s)", name, apiLabel(output.chosenEntry().api));
            break;
        case RememberedOutput::Event::Waiting:
            log.line("output \"%s\" is not there; waiting for it to appear", name);
            break;
        case RememberedOutput::Event::Gone:
            log.line("output \"%s\" is gone; it is connected again when it comes back", name);
            break;
        case RememberedOutput::Event::OpenFailed:
            log.line("output \"%s\" could not be opened: %s", name, errorText(e.error).c_str());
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

    JoyMessagePlayer player(g, handle);
    JoystickWatch joystick(&player);
    joystick.setListener([&](const JoystickWatch::Event& e) {
        switch (e.kind) {
        case JoystickWatch::Event::Captured:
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
    // Playing, as with the switch at Start: the axes' Stop flags are their saved pause state.
    setExtraAxesRunning(g, true);
    if (joystick.capture(g.JoyPeriod, g.JoyResolution))
        log.line("joystick \"%s\"; playing", joystick.name().c_str());

    // Lets only the first signal run the shutdown; a further one returns at once.
    bool ending = false;
    signal_close::watch(&app, [&](int s) {
        if (ending) return;
        ending = true;
        // The joystick stops first, so that its movements do not play into an output that is being
        // closed.
        joystick.stop();
        // Read before close(), so the last log line tells what the signal found.
        const bool open = handle != 0;
        const MMRESULT closed = output.close([&](MMRESULT reset) {
            log.line("the output could not be reset: %s", errorText(reset).c_str());
        });
        if (closed != MMSYSERR_NOERROR)
            log.line("the output could not be closed: %s", errorText(closed).c_str());
        log.line("%s: %s", signalName(s), open ? "output reset and closed; ending" : "ending");
        QCoreApplication::quit();
    });
    // The zero timer fires once exec() is running, so a quit() called from started takes effect.
    if (started) QTimer::singleShot(0, &app, [&] { started(app); });
    QCoreApplication::exec();
    joystickServicesShutdown();
    return 0;
}
