// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of the MIDI layer: message lengths, list names, saved names, error texts.
#include "devices/midi/midi_destinations.h"
#include "devices/midi/midi_message.h"
#include "devices/midi/midi_names.h"
#include "devices/mmsystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// The message is packed with the status lowest and the data bytes above it: 0x00403C90 unpacks to
// 90 3C 40.
struct LengthCase {
    uint32_t message;
    std::vector<uint8_t> bytes; // empty: not valid MIDI
};

// Bytes beyond the length the status implies are ignored, whatever they hold: 0x007F05C0 is a
// program change and gives C0 05. A data byte that belongs to the message is checked, so
// 0x0000FFC0 gives nothing.
TEST(MidiMessage, UnpacksTheBytesTheStatusImplies) {
    const LengthCase cases[] = {
        {0x00403C90, {0x90, 0x3C, 0x40}},
        {0x00403C80, {0x80, 0x3C, 0x40}},
        {0x00000AB3, {0xB3, 0x0A, 0x00}},
        {0x000005C0, {0xC0, 0x05}},
        {0x007F05C0, {0xC0, 0x05}},
        {0x000040DF, {0xDF, 0x40}},
        {0x004000E0, {0xE0, 0x00, 0x40}},
        {0x000000F8, {0xF8}},
        {0x00000AF1, {0xF1, 0x0A}},
        {0x00020AF2, {0xF2, 0x0A, 0x02}},
        {0xFF403C90, {0x90, 0x3C, 0x40}}, // the top byte is not part of the message
        {0x00403C10, {}},                 // status below 0x80
        {0x00000000, {}},
        {0x00803C90, {}}, // second data byte above 0x7F
        {0x0040BC90, {}},
        {0x0000FFC0, {}}, // program change data above 0x7F
        {0x000000F0, {}},
        {0x000000F7, {}}, // system exclusive is no short message
        {0x000000F4, {}},
        {0x000000FD, {}},
    };
    for (const auto& c : cases) {
        // Three bytes is the longest short message. The array is not initialised, so only the
        // first n bytes may be read; for an invalid message n is 0 and the vector is empty, as the
        // case expects.
        uint8_t bytes[3];
        const std::size_t n = unpackShortMessage(c.message, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.bytes)
            << std::hex << "message 0x" << c.message;
    }
}

// A null shortened means the exact result is left open and only the length limit is checked.
struct NameCase {
    const char* name;
    const char* shortened;
};

TEST(MidiNames, ShortenLongNamesRecognisably) {
    // The second name has 37 characters; dropping the client prefix and the trailing numbers
    // leaves 19. The last has exactly 31, the limit, and must come back unchanged.
    const NameCase cases[] = {
        {"fluidsynth:midi_00", "fluidsynth:midi_00"},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through Port-0"},
        {"FLUID Synth (1234):Synth input port (1234:0) 128:0", nullptr},
        {"a2j:Midi Through [14] (playback): Midi Through Port-0", nullptr},
        {"exactly-thirty-one-characters!!", "exactly-thirty-one-characters!!"},
    };
    for (const auto& c : cases) {
        const std::string s = shortenMidiName(c.name);
        EXPECT_LE(s.size(), kMidiNameMax) << c.name;
        if (c.shortened != nullptr) {
            EXPECT_EQ(s, c.shortened) << c.name;
        }
    }
    // Head and tail survive, so the port part that tells ports apart is still visible.
    const std::string a2j =
        shortenMidiName("a2j:Midi Through [14] (playback): Midi Through Port-0");
    EXPECT_EQ(a2j.substr(0, 10), "a2j:Midi T");
    EXPECT_EQ(a2j.substr(a2j.size() - 6), "Port-0");
}

// The long names differ only in the number near their end, which shortening can cut away, so the
// list has to be made distinct as a whole. Of two equal names the first stays as it is and the
// second becomes "short #2", with order and count kept. The limit holds for the results too,
// including any mark added to tell them apart.
TEST(MidiNames, StayDistinct) {
    const std::vector<std::string> names = {
        "Some Very Long Synthesizer Name:input port number one 128:0",
        "Some Very Long Synthesizer Name:input port number one 129:0",
        "Some Very Long Synthesizer Name:input port number one 130:0",
        "short",
        "short",
    };
    const auto out = shortenMidiNames(names);
    ASSERT_EQ(out.size(), names.size());
    EXPECT_EQ(std::set<std::string>(out.begin(), out.end()).size(), out.size());
    for (const auto& n : out)
        EXPECT_LE(n.size(), kMidiNameMax) << n;
    EXPECT_EQ(out[3], "short");
    EXPECT_EQ(out[4], "short #2");
}

struct SavedNameCase {
    MidiDestinationInfo destination;
    const char* saved;
};

// What the profile keeps of an output is what finds it again after its program restarted.
TEST(MidiNames, AnOutputIsSavedUnderThePartOfItsNameThatLasts) {
    // An ALSA name loses its trailing client and port number, here 14:0 or 128:0, but keeps
    // numbers in parentheses. A JACK name is kept whole even when it ends in 14:0. The virtual
    // port has one fixed saved name under both systems.
    const SavedNameCase cases[] = {
        {{"Midi Through:Midi Through Port-0 14:0", MidiApiKind::Alsa, false},
         "Midi Through:Midi Through Port-0"},
        {{"FLUID Synth (1234):Synth input port (1234:0) 128:0", MidiApiKind::Alsa, false},
         "FLUID Synth (1234):Synth input port (1234:0)"},
        {{"fluidsynth:midi_00", MidiApiKind::Jack, false}, "fluidsynth:midi_00"},
        {{"a2j:Midi Through 14:0", MidiApiKind::Jack, false}, "a2j:Midi Through 14:0"},
        {{"Korvane synth", MidiApiKind::Builtin, false}, "Korvane synth"},
        {{"Korvane:midi_out", MidiApiKind::Jack, true}, "Korvane (virtual port)"},
        {{"Korvane:midi_out", MidiApiKind::Alsa, true}, "Korvane (virtual port)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(savedOutputName(c.destination), c.saved) << c.destination.fullName;
}

TEST(MidiErrorText, EveryResultNumberHasATextAndOthersDoNot) {
    const MMRESULT known[] = {MMSYSERR_NOERROR,    MMSYSERR_ERROR,       MMSYSERR_BADDEVICEID,
                              MMSYSERR_ALLOCATED,  MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,
                              MMSYSERR_INVALPARAM, MIDIERR_NOTREADY,     MIDIERR_NOJACK,
                              MIDIERR_BADMESSAGE,  JOYERR_UNPLUGGED,     JOYERR_NOCANDO};
    std::set<std::string> texts;
    for (MMRESULT e : known) {
        char text[256];
        // The fill makes a missing terminator visible: without one written by the call, no zero
        // would be found in the first 255 bytes.
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(midiOutGetErrorText(e, text, 255), MMSYSERR_NOERROR) << e;
        ASSERT_NE(std::memchr(text, 0, 255), nullptr) << e;
        EXPECT_GT(std::strlen(text), 10u) << e;
        texts.insert(text);
    }
    // The set drops duplicates, so two results sharing a text would make it smaller than the list.
    EXPECT_EQ(texts.size(), std::size(known)) << "each cause has its own text";

    char text[256];
    // An unknown number, a null buffer and a length of zero are each refused with an error.
    EXPECT_NE(midiOutGetErrorText(0x1234, text, 255), MMSYSERR_NOERROR);
    EXPECT_NE(midiOutGetErrorText(MIDIERR_NOJACK, nullptr, 255), MMSYSERR_NOERROR);
    EXPECT_NE(midiOutGetErrorText(MIDIERR_NOJACK, text, 0), MMSYSERR_NOERROR);

    // A small buffer gets a cut, zero-terminated text and no byte more.
    char small[8];
    // With a length of 5, four characters and the terminator fill small[0] to small[4]; small[5]
    // must still hold its fill.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(midiOutGetErrorText(MIDIERR_NOJACK, small, 5), MMSYSERR_NOERROR);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_EQ(small[5], 'x');
}

} // namespace
