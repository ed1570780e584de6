// Helpers of the synth tests: loudness of rendered audio and the messages they play.
#pragma once

#include "devices/synth/synth_output.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

// The soundfont that scripts/setup.sh installs: tests that depend on how a sound starts or ends
// name it, so that they hold whichever other soundfonts the host has (the synth's own choice is
// the larger FluidR3 where fluid-soundfont-gm is installed).
inline constexpr const char* kSetUpSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline constexpr float kSounding = 5e-3f; // RMS of a period that clearly sounds
inline constexpr float kSilent = 1e-4f;   // RMS of a period that counts as silent (-80 dB)

inline constexpr uint32_t kOrgan = 0x10C0;       // program change to 16, an organ, channel 1
inline constexpr uint32_t kNoteOn = 0x643C90;    // middle C, velocity 100, channel 1
inline constexpr uint32_t kNoteOff = 0x003C80;   // its note off
inline constexpr uint32_t kSustainOn = 0x7F40B0; // sustain pedal down, channel 1

inline SynthOptions synthOptions(bool externalAudio, std::string soundFont = {},
                                 std::vector<std::string> drivers = SynthOptions{}.drivers) {
    SynthOptions o;
    o.externalAudio = externalAudio;
    o.soundFont = std::move(soundFont);
    o.drivers = std::move(drivers);
    return o;
}

inline float rmsOf(const std::vector<float>& left, const std::vector<float>& right) {
    double sum = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    return left.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / (2.0 * left.size())));
}

} // namespace korvane::test
