// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_soundfont.h"

#include "synth_soundfont_file.h"

namespace {

// The damage text is a clause without a full stop, so the result reads: The soundfont "/a.sf2" is
// damaged: it is longer than its header says.
std::string damagedText(const std::string& path, const SoundFontFile& file) {
    return "The soundfont \"" + path + "\" is damaged: " + file.damage + ".";
}

} // namespace

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& defaultSoundFonts() {
    static const std::vector<std::string> paths = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", // fluid-soundfont-gm
        "/usr/share/sounds/sf3/FluidR3_GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", // timgm6mb-soundfont
        "/usr/share/sounds/sf2/default-GM.sf2",
    };
    return paths;
}

// Fills either the path or the error, so an empty path is the sign of failure. A configured file
// ends the search whatever its state.
SoundFontChoice chooseSoundFont(const std::string& configured,
                                const std::vector<std::string>& candidates) {
    if (!configured.empty()) {
        const SoundFontFile file = inspectSoundFontFile(configured);
        if (file.kind == SoundFontFile::Good) return {configured, {}};
        if (file.kind == SoundFontFile::Damaged) return {{}, damagedText(configured, file)};
        return {{},
                "The soundfont \"" + configured +
                    "\" named by SoundFont in [Settings] cannot be read or is not a "
                    "soundfont."};
    }
    // A damaged one is passed over like a missing one, and named when no other is whole.
    std::string damage;
    for (const std::string& path : candidates) {
        const SoundFontFile file = inspectSoundFontFile(path);
        if (file.kind == SoundFontFile::Good) return {path, {}};
        // Only the first damaged file is remembered. If the first and third candidates are damaged
        // and the fourth is good, the fourth is returned and the text is thrown away.
        if (file.kind == SoundFontFile::Damaged && damage.empty()) damage = damagedText(path, file);
    }
    if (!damage.empty()) return {{}, damage};
    return {{},
            "No General MIDI soundfont was found. Install timgm6mb-soundfont or "
            "fluid-soundfont-gm, or name a soundfont with SoundFont in [Settings]."};
}
