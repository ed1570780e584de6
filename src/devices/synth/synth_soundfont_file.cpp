// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_soundfont_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>

// Read here rather than with fluid_is_soundfont, which also asks libinstpatch about other formats
// and leaks a little for every file that is none of them, and which reads the header only.

namespace {

// A RIFF chunk's head: four letters and the size of what follows.
struct Chunk {
    char id[4] = {};
    uint64_t size = 0;
    bool is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
};

bool readChunk(std::ifstream& in, uint64_t at, Chunk& c) {
    unsigned char b[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    std::memcpy(c.id, b, 4);
    c.size = b[4] | (b[5] << 8) | (b[6] << 16) | (uint64_t{b[7]} << 24);
    return true;
}

// A LIST chunk of `type` at `at` that ends within `end`; its size counts the type's four letters.
bool readList(std::ifstream& in, uint64_t at, uint64_t end, const char* type, Chunk& list) {
    char t[4];
    return readChunk(in, at, list) && list.is("LIST") && list.size >= 4 &&
           at + 8 + list.size <= end && in.read(t, 4) && std::memcmp(t, type, 4) == 0;
}

// The nine tables of the preset data, in the order FluidSynth reads them, with the size of one
// record: each holds whole records and ends with a terminal one.
struct Table {
    const char* id;
    uint64_t record;
    bool needsOne; // presets, instruments, samples
};
constexpr Table kTables[] = {
    {"phdr", 38, true},  {"pbag", 4, false}, {"pmod", 10, false},
    {"pgen", 4, false},  {"inst", 22, true}, {"ibag", 4, false},
    {"imod", 10, false}, {"igen", 4, false}, {"shdr", 46, true},
};

constexpr const char* kCutShort = "it is cut short, as a download or copy that did not finish";
constexpr const char* kNotLaidOut = "its contents are not laid out as a soundfont's";

SoundFontFile damaged(const char* why) {
    return {SoundFontFile::Damaged, why};
}

} // namespace

SoundFontFile inspectSoundFontFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto length = static_cast<std::streamoff>(in.tellg());
    if (length < 0) return {};
    const auto fileSize = static_cast<uint64_t>(length);
    Chunk riff;
    char form[4];
    if (!readChunk(in, 0, riff) || !riff.is("RIFF") || !in.read(form, 4) ||
        std::memcmp(form, "sfbk", 4) != 0)
        return {};
    // FluidSynth loads only a file whose header gives its size exactly.
    const uint64_t end = riff.size + 8;
    if (fileSize < end) return damaged(kCutShort);
    if (fileSize > end) return damaged("it is longer than its header says");

    Chunk info, sdta, pdta;
    uint64_t at = 12;
    if (!readList(in, at, end, "INFO", info)) return damaged(kNotLaidOut);
    at += 8 + info.size;
    if (!readList(in, at, end, "sdta", sdta)) return damaged(kNotLaidOut);
    if (sdta.size > 4) {
        Chunk smpl;
        if (!readChunk(in, at + 12, smpl) || !smpl.is("smpl") || 12 + 8 + smpl.size > 8 + sdta.size)
            return damaged(kNotLaidOut);
    }
    at += 8 + sdta.size;
    if (!readList(in, at, end, "pdta", pdta)) return damaged(kNotLaidOut);
    const uint64_t pdtaEnd = at + 8 + pdta.size;
    at += 12;
    for (const Table& t : kTables) {
        Chunk c;
        if (!readChunk(in, at, c) || !c.is(t.id) || c.size % t.record != 0 ||
            at + 8 + c.size > pdtaEnd)
            return damaged(kNotLaidOut);
        // A preset, an instrument and a sample at least, besides the terminal records: FluidSynth
        // loads a soundfont without them, and every note is silent.
        if (t.needsOne && c.size < 2 * t.record) return damaged("it holds no instruments");
        at += 8 + c.size;
    }
    return {SoundFontFile::Good, {}};
}
