// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_soundfont.h"

#include <cstring>
#include <fstream>

namespace {

// A SoundFont 2 file (.sf2, and .sf3 with compressed samples) is a RIFF file of form "sfbk".
// Read here rather than with fluid_is_soundfont, which also asks libinstpatch about other formats
// and leaks a little for every file that is none of them.
bool isSoundFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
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
    for (const std::string& path : candidates)
        if (isSoundFont(path)) return {path, {}};
    return {{},
            "No General MIDI soundfont was found. Install timgm6mb-soundfont or "
            "fluid-soundfont-gm, or name a soundfont with SoundFont in [Settings]."};
}
