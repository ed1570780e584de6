// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI layer against a real JACK server (dummy driver) and a real JACK client of the test.
#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace korvane::test;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test starts with the probe's destination registered and its list number looked up, but with
// no output open. Tests call open() themselves, which lets some of them check handles and device
// numbers before anything is open.
class MidiJack : public ::testing::Test {
protected:
    // The probe has to be open before the lookup: findDevice() goes through the list as it stands,
    // and the probe's port is only in it while the probe runs.
    void SetUp() override {
        ASSERT_TRUE(jackServerRuns()) << "the JACK fixture server is not running";
        ASSERT_TRUE(probe.open());
        const auto id = findDevice(probe.portFullName());
        ASSERT_TRUE(id.has_value()) << "no output for " << probe.portFullName();
        device = *id;
    }
    // A handle of 0 stands for nothing open. A test that closes its output itself must set it back
    // to 0, or it would be closed a second time here.
    void TearDown() override {
        if (handle != 0) midiOutClose(handle);
    }
    void open() { ASSERT_EQ(midiOutOpen(&handle, device, 0, 0, 0), MMSYSERR_NOERROR); }

    // A client name of this process alone, so the destination keeps its name when it comes back.
    JackMidiProbe probe{"in", "kp" + std::to_string(getpid())};
    uint32_t device = 0;
    HMIDIOUT handle = 0;
};

// pack() puts the status in the lowest byte, so pack(0x93, 0x3C, 0x40) is 0x00403C93 and goes out
// as 93 3C 40. The status decides the length: program change and channel pressure take two bytes,
// the clock 0xF8 one. The last case sets the top byte, which must not reach the wire.
TEST_F(MidiJack, SendsExactlyTheBytesOfEachMessage) {
    open();
    const std::pair<uint32_t, Bytes> cases[] = {
        {pack(0x93, 0x3C, 0x40), {0x93, 0x3C, 0x40}},
        {pack(0x80, 0x3C, 0x00), {0x80, 0x3C, 0x00}},
        {pack(0xB3, 0x01, 0x40), {0xB3, 0x01, 0x40}},
        {pack(0xC0, 0x05), {0xC0, 0x05}},
        {pack(0xD2, 0x33), {0xD2, 0x33}},
        {pack(0xE0, 0x00, 0x40), {0xE0, 0x00, 0x40}},
        {pack(0xF8), {0xF8}},
        {0xFF000000 | pack(0x90, 1, 2), {0x90, 1, 2}},
    };
    for (const auto& [message, bytes] : cases)
        ASSERT_EQ(midiOutShortMsg(handle, message), 0u);
    ASSERT_TRUE(probe.waitForEvents(std::size(cases), 5s))
        << probe.messages().size() << " arrived; " << layerState();
    const auto got = probe.messages();
    // The count is asserted before the loop because an extra message would index past the end of
    // cases.
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], cases[i].second) << "message " << i;
}

TEST_F(MidiJack, RefusesMalformedMessagesWithoutDisturbingTheOthers) {
    open();
    EXPECT_EQ(midiOutShortMsg(handle, pack(0x90, 0x3C, 0x40)), 0u);
    // In order: a status below 0x80, a second data byte above 0x7F, a program number above 0x7F,
    // the two system exclusive bytes, and an all-zero message whose status is 0.
    for (uint32_t bad : {pack(0x3C, 0x40), pack(0x90, 0x3C, 0x80), pack(0xC0, 0xFF), pack(0xF0),
                         pack(0xF7), uint32_t{0}}) {
        EXPECT_EQ(midiOutShortMsg(handle, bad), MIDIERR_BADMESSAGE) << std::hex << bad;
    }
    EXPECT_EQ(midiOutShortMsg(handle, pack(0x80, 0x3C, 0x00)), 0u);
    // A marker after them: whatever reached the destination arrived before it.
    EXPECT_EQ(midiOutShortMsg(handle, pack(0xBF, 0x77, 0x01)), 0u);
    ASSERT_TRUE(probe.waitForEvents(3, 5s));
    // The whole list is compared, so a refused message that still put something on the wire would
    // show up between the three good ones.
    EXPECT_EQ(probe.messages(),
              (std::vector<Bytes>{{0x90, 0x3C, 0x40}, {0x80, 0x3C, 0x00}, {0xBF, 0x77, 0x01}}));
    EXPECT_NE(errorText(MIDIERR_BADMESSAGE).find("not valid MIDI"), std::string::npos);
}

TEST_F(MidiJack, ResetEndsTheNotesLeftOnThenSustainAndAllNotesOff) {
    open();
    // Six messages leave three notes sounding. The note on channel 2 gets its note-off, and 0x93
    // with velocity 0 counts as a note-off, so only 0x3C on channel 0, 0x40 on channel 1 and 0x7F
    // on channel 15 remain.
    for (uint32_t m : {pack(0x90, 0x3C, 0x40), pack(0x91, 0x40, 0x7F), pack(0x92, 0x30, 0x40),
                       pack(0x82, 0x30, 0x00), pack(0x93, 0x50, 0x00), pack(0x9F, 0x7F, 0x01)})
        ASSERT_EQ(midiOutShortMsg(handle, m), 0u);
    // All six must have arrived before the clear, or late ones would mix with what the reset
    // sends.
    ASSERT_TRUE(probe.waitForEvents(6, 5s));
    probe.clear();
    ASSERT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);

    // Note-offs come first, then controllers 64 and 123 for each channel in turn: 3 + 16 * 2 = 35
    // messages.
    std::vector<Bytes> expected = {{0x80, 0x3C, 0x00}, {0x81, 0x40, 0x00}, {0x8F, 0x7F, 0x00}};
    for (uint8_t ch = 0; ch < 16; ++ch) {
        expected.push_back({static_cast<uint8_t>(0xB0 | ch), 64, 0});
        expected.push_back({static_cast<uint8_t>(0xB0 | ch), 123, 0});
    }
    ASSERT_TRUE(probe.waitForEvents(expected.size(), 5s));
    EXPECT_EQ(probe.messages(), expected);

    // The notes were ended: a second reset sends only the controllers.
    probe.clear();
    ASSERT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    ASSERT_TRUE(probe.waitForEvents(32, 5s));
    EXPECT_EQ(probe.messages().front(), (Bytes{0xB0, 64, 0}));
}

TEST_F(MidiJack, ListsDestinationsWithBoundedNamesAndTheVirtualPort) {
    const uint32_t n = midiOutGetNumDevs();
    bool virtualPort = false;
    for (uint32_t i = 0; i < n; ++i) {
        MIDIOUTCAPS caps;
        // The fill leaves no zero byte in the structure, so a terminator found within the 32 bytes
        // of the name was written by the call.
        std::memset(&caps, 0x55, sizeof caps);
        ASSERT_EQ(midiOutGetDevCaps(i, &caps, sizeof caps), MMSYSERR_NOERROR);
        const char* end = static_cast<const char*>(std::memchr(caps.szPname, 0, 32));
        ASSERT_NE(end, nullptr) << "name of device " << i << " is not terminated";
        virtualPort |= std::string(caps.szPname) == "Korvane (virtual port)";
    }
    EXPECT_TRUE(virtualPort);
    MIDIOUTCAPS caps;
    // Numbers run from 0 to n - 1, so n is the first one that names no device.
    EXPECT_EQ(midiOutGetDevCaps(n, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutOpen(&handle, n, 0, 0, 0), MMSYSERR_BADDEVICEID);
    // A failed open leaves the handle at 0, and TearDown() then has nothing to close.
    EXPECT_EQ(handle, 0u);
    // The device is valid here; it is the nonzero last argument that gets the call refused.
    EXPECT_EQ(midiOutOpen(&handle, device, 0, 0, 1), MMSYSERR_INVALPARAM);
    EXPECT_TRUE(midiDiagnostics().jackLive);
}

TEST_F(MidiJack, RefusesHandlesThatAreNotOpen) {
    EXPECT_EQ(midiOutShortMsg(0, pack(0x90, 1, 1)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutShortMsg(0xDEAD, pack(0x90, 1, 1)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutReset(0xDEAD), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(0), MMSYSERR_INVALHANDLE);
    open();
    // The old value is kept to show that a handle stops working once closed, for sends and for a
    // second close alike.
    const HMIDIOUT closed = handle;
    ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    handle = 0;
    EXPECT_EQ(midiOutShortMsg(closed, pack(0x90, 1, 1)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(closed), MMSYSERR_INVALHANDLE);
    EXPECT_FALSE(errorText(MMSYSERR_INVALHANDLE).empty());
}

TEST_F(MidiJack, DestinationThatVanishesFailsSendsAndIsReconnectedWhenBack) {
    open();
    ASSERT_EQ(midiOutShortMsg(handle, pack(0x90, 1, 1)), 0u);
    ASSERT_TRUE(probe.waitForEvents(1, 5s));
    EXPECT_TRUE(midiDiagnostics().connected);
    const std::string name = probe.portFullName();
    probe.close();

    MMRESULT failure = 0;
    // Sends may still succeed until the layer has heard that the port went. eventually() handles
    // its events before each attempt, and the first nonzero result ends the wait and stays in
    // failure.
    ASSERT_TRUE(
        eventually([&] { return (failure = midiOutShortMsg(handle, pack(0x90, 2, 2))) != 0; }));
    EXPECT_EQ(failure, MIDIERR_NOTREADY);
    EXPECT_NE(errorText(failure).find("gone"), std::string::npos);
    EXPECT_FALSE(midiDiagnostics().connected);

    ASSERT_TRUE(probe.open());
    ASSERT_EQ(probe.portFullName(), name);
    probe.clear();
    // The same handle is used without a new open. Early sends may still be refused while the
    // connection is restored, and a lost message may be sent again, so only the last arrival is
    // compared below.
    ASSERT_TRUE(sendUntilArrived(handle, pack(0x90, 3, 3), [&] {
        return !probe.messages().empty();
    })) << layerState();
    EXPECT_TRUE(midiDiagnostics().connected);
    EXPECT_EQ(probe.messages().back(), (Bytes{0x90, 3, 3}));
}

TEST_F(MidiJack, VirtualPortSendsToWhoeverConnects) {
    const auto id = findDevice("Korvane (virtual port)");
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
    const std::string port = midiDiagnostics().openDestination;
    EXPECT_NE(port.find("Korvane"), std::string::npos) << port;
    EXPECT_EQ(port, "Korvane:midi_out");

    // The virtual port is held by one open output at a time; the second open is refused and leaves
    // its handle at 0.
    HMIDIOUT second = 0;
    EXPECT_EQ(midiOutOpen(&second, *id, 0, 0, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, 0u);

    ASSERT_TRUE(eventually([&] { return probe.portExists(port); })) << "the probe never saw it";
    ASSERT_TRUE(probe.connectFrom(port));
    // What the port writes before the connection is in effect goes nowhere, as on any port
    // without connections; on PipeWire that is a moment after connectFrom returns. Markers
    // until one arrives, then the message, and nothing else after the markers.
    const Bytes marker{0xB5, 8, 1};
    // Each attempt sends another marker, so several may arrive before the first is seen. The sends
    // succeed even while nothing is connected.
    ASSERT_TRUE(eventually([&] {
        EXPECT_EQ(midiOutShortMsg(handle, pack(0xB5, 8, 1)), 0u);
        const auto got = probe.messages();
        return !got.empty() && got.front() == marker;
    }));
    ASSERT_EQ(midiOutShortMsg(handle, pack(0xB5, 7, 100)), 0u);
    ASSERT_TRUE(eventually([&] {
        const auto got = probe.messages();
        return !got.empty() && got.back() != marker;
    }));
    std::vector<Bytes> got = probe.messages();
    // Leading markers are cut off up to the first other message. If there were none, the list
    // would end up empty and the comparison would fail.
    got.erase(got.begin(),
              std::find_if(got.begin(), got.end(), [&](const Bytes& b) { return b != marker; }));
    EXPECT_EQ(got, (std::vector<Bytes>{{0xB5, 7, 100}}));
}

// A send without an open handle is answered with an error but not counted as dropped: one such
// send and two messageDropped() calls raise the counter by 2, not 3. The counter belongs to the
// whole layer, hence the comparison with its earlier value.
TEST_F(MidiJack, CountsMessagesTheTranslationDropped) {
    MidiHandleOutput output(0);
    const uint64_t before = midiDiagnostics().droppedMessages;
    EXPECT_EQ(output.sendShortMessage(pack(0x90, 1, 1)), MMSYSERR_INVALHANDLE);
    output.messageDropped(pack(0x90, 1, 1));
    output.messageDropped(pack(0x90, 1, 1));
    EXPECT_EQ(midiDiagnostics().droppedMessages, before + 2);

    open();
    output.setHandle(handle);
    ASSERT_TRUE(sendUntilArrived([&] { return output.sendShortMessage(pack(0x91, 4, 5)); },
                                 [&] { return !probe.messages().empty(); }))
        << layerState();
    EXPECT_EQ(probe.messages().back(), (Bytes{0x91, 4, 5}));
}

} // namespace
