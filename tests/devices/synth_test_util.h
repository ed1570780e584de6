// SPDX-License-Identifier: GPL-3.0-or-later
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

// A RIFF chunk: four letters, the size, the body (padded to an even size).
inline std::string chunk(const char* id, std::string body) {
    if (body.size() % 2 != 0) body += '\0';
    const auto n = static_cast<uint32_t>(body.size());
    const char size[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    return std::string(id, 4) + std::string(size, 4) + body;
}

inline std::string le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}

// A soundfont made by hand: `presets` presets of one empty zone each, and an instrument and a
// sample when `withSound` (none otherwise); the terminal preset record points at bag `endBag`
// (`presets` in a consistent file).
inline std::string handMadeSoundFont(int presets, bool withSound, uint16_t endBag) {
    auto record = [](const char* name, std::size_t size, std::string fields = {}) {
        std::string r(name);
        r.resize(20, '\0');
        r += fields;
        r.resize(size, '\0');
        return r;
    };
    auto le32 = [](uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); };
    std::string phdr, pbag;
    for (int i = 0; i < presets; ++i) {
        phdr += record("P", 38, le16(uint16_t(i)) + le16(0) + le16(uint16_t(i)));
        pbag += std::string(4, '\0');
    }
    phdr += record("EOP", 38, le16(0) + le16(0) + le16(endBag));
    pbag += std::string(4, '\0');
    std::string inst, ibag, shdr;
    if (withSound) {
        inst = record("I", 22, le16(0));
        ibag = std::string(4, '\0');
        // 46 sample points, looped from 8 to 40, at 44.1 kHz, middle C.
        shdr = record("S", 46,
                      le32(0) + le32(46) + le32(8) + le32(40) + le32(44100) + "\x3c" +
                          std::string(1, '\0') + le16(0) + le16(1));
    }
    inst += record("EOI", 22, le16(withSound ? 1 : 0));
    ibag += std::string(4, '\0');
    shdr += record("EOS", 46);
    const std::string zeros10(10, '\0'), zeros4(4, '\0');
    const std::string pdta = chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", zeros10) +
                             chunk("pgen", zeros4) + chunk("inst", inst) + chunk("ibag", ibag) +
                             chunk("imod", zeros10) + chunk("igen", zeros4) + chunk("shdr", shdr);
    const std::string info = chunk("ifil", le16(2) + le16(1));
    const std::string sdta = chunk("smpl", std::string(92, '\0'));
    return chunk("RIFF", "sfbk" + chunk("LIST", "INFO" + info) + chunk("LIST", "sdta" + sdta) +
                             chunk("LIST", "pdta" + pdta));
}

inline float rmsOf(const std::vector<float>& left, const std::vector<float>& right) {
    double sum = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    return left.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / (2.0 * left.size())));
}

} // namespace korvane::test
