/*
 * Chooses the soundfont to play by asking FluidSynth whether a file is one. A configured path is
 * the only one tried; without it the candidates are tried in order and the first that passes wins.
 * The result holds either a path or an error text.
 */
#include "synth_soundfont.h"

#include <fluidsynth.h>

#include <unistd.h>

namespace {

// access() comes first, so a missing or unreadable file is refused without asking FluidSynth.
bool isSoundFont(const std::string& path) {
    return access(path.c_str(), R_OK) == 0 && fluid_is_soundfont(path.c_str()) != 0;
}

} // namespace

const std::vector<std::string>& defaultSoundFonts() {
    static const std::vector<std::string> paths = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", // fluid-soundfont-gm
        "/usr/share/sounds/sf3/FluidR3_GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", // timgm6mb-soundfont
        "/usr/share/sounds/sf2/default-GM.sf2",
    };
    return paths;
}

SoundFontChoice chooseSoundFont(const std::string& configured,
                                const std::vector<std::string>& candidates) {
    if (!configured.empty()) {
        if (isSoundFont(configured)) return {configured, {}};
        return {{},
                "The soundfont \"" + configured +
                    "\" named by SoundFont in [Settings] cannot be read or is not a "
                    "soundfont."};
    }
    // The order of the list is the order of preference.
    for (const std::string& path : candidates)
        if (isSoundFont(path)) return {path, {}};
    return {{},
            "No General MIDI soundfont was found. Install timgm6mb-soundfont or "
            "fluid-soundfont-gm, or name a soundfont with SoundFont in [Settings]."};
}
