// SPDX-License-Identifier: GPL-3.0-or-later
// Which soundfont the built-in synth plays: the one the profile names, else the larger General
// MIDI soundfont when it is installed, else the small one that the set-up script installs.
#pragma once

#include <string>
#include <vector>

struct SoundFontChoice {
    std::string path;  // empty when none was found
    std::string error; // why, when none was found
};

// The installed soundfonts that are tried when the profile names none, in order.
const std::vector<std::string>& defaultSoundFonts();

// `configured` is the profile's SoundFont value (empty: none named). A named file is used only
// when it is a readable and whole soundfont (synth_soundfont_file.h); the defaults are not tried in
// its place, so a typing error in the profile shows instead of silently playing another sound.
SoundFontChoice chooseSoundFont(const std::string& configured,
                                const std::vector<std::string>& candidates = defaultSoundFonts());
