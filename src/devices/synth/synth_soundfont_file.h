// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a file is a SoundFont (.sf2, or .sf3 with compressed samples) whole enough to load.
// Read at every open of the synth, on the caller's thread, so only a few chunk headers are read
// and never the sound itself: the soundfont then loads in the background, after the open has
// answered, and a file that only the loader refused would have opened a synth that stays silent.
#pragma once

#include <string>

struct SoundFontFile {
    enum Kind { Good, NotSoundFont, Damaged };
    Kind kind = NotSoundFont;
    std::string damage; // for Damaged: what is wrong, in a musician's words
};

// Not a soundfont: unreadable, or no RIFF "sfbk" header. Damaged: the header is a soundfont's
// but the body is not (cut short, overwritten, no instrument in it).
SoundFontFile inspectSoundFontFile(const std::string& path);
