// SPDX-License-Identifier: GPL-3.0-or-later
// The JACK server itself goes away under an open output and comes back: a private server of
// this test (dummy driver), so no other test loses its server.
#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace korvane::test;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

class MidiServerRestart : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        if (handle != 0) midiOutClose(handle);
        probe.close();
        server.stop();
    }

    JackServerProcess server{privateServerName("rst")};
    JackMidiProbe probe{"in", "kp" + std::to_string(getpid())};
    HMIDIOUT handle = 0;
};

TEST_F(MidiServerRestart, SendsFailWhileTheServerIsGoneAndResumeWhenItIsBack) {
    ASSERT_TRUE(probe.open());
    const std::string name = probe.portFullName();
    const auto id = findDevice(name);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(sendUntilArrived(handle, pack(0x90, 60, 100), [&] {
        return !probe.messages().empty();
    })) << layerState();

    probe.close();
    server.stop();
    MMRESULT failure = 0;
    ASSERT_TRUE(
        eventually([&] { return (failure = midiOutShortMsg(handle, pack(0x90, 1, 1))) != 0; }));
    EXPECT_EQ(failure, MIDIERR_NOJACK);
    EXPECT_NE(errorText(failure).find("JACK server is not running"), std::string::npos);
    for (int i = 0; i < 1000; ++i) // many sends on a dead server: each fails at once
        ASSERT_NE(midiOutShortMsg(handle, pack(0x90, 1, 1)), 0u);
    EXPECT_NE(midiOutReset(handle), 0u);
    EXPECT_FALSE(midiDiagnostics().jackLive);
    EXPECT_FALSE(midiDiagnostics().connected);

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(probe.open());
    ASSERT_EQ(probe.portFullName(), name);
    probe.clear();
    ASSERT_TRUE(sendUntilArrived(handle, pack(0x90, 62, 90), [&] {
        return !probe.messages().empty();
    })) << layerState();
    EXPECT_EQ(probe.messages().back(), (Bytes{0x90, 62, 90}));
    EXPECT_TRUE(midiDiagnostics().jackLive);

    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    handle = 0;
}

TEST_F(MidiServerRestart, AResetOnAFullOutputKeepsTheNotesItCouldNotEndForTheNextOne) {
    ASSERT_TRUE(probe.open());
    const auto id = findDevice(probe.portFullName());
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(sendUntilArrived(handle, pack(0xBF, 0x77, 1), [&] {
        return !probe.messages().empty();
    })) << layerState();
    probe.clear();

    // With the server frozen nothing leaves the ring: fill it until the output refuses.
    const uint64_t xrunsBefore = midiDiagnostics().jackXruns;
    server.pause();
    ASSERT_EQ(midiOutShortMsg(handle, pack(0x90, 60, 100)), 0u);
    ASSERT_EQ(midiOutShortMsg(handle, pack(0x91, 61, 100)), 0u);
    std::size_t fillers = 0;
    while (fillers < 1'000'000 && midiOutShortMsg(handle, pack(0xB5, 1, 0)) == 0)
        ++fillers;
    EXPECT_EQ(midiOutReset(handle), MIDIERR_BUSY);
    server.resume();
    // All that the ring held goes out. Only a cycle the server reports as late (a slow machine,
    // a sanitizer build) may lose events on the way, and that is counted apart.
    if (!probe.waitForEvents(2 + fillers, 10s)) {
        ASSERT_GT(midiDiagnostics().jackXruns, xrunsBefore)
            << probe.messages().size() << " of " << 2 + fillers << " arrived, no late cycle";
    }
    probe.clear();

    // The two notes are still known: this reset ends them, then the controllers.
    ASSERT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    std::vector<Bytes> expected = {{0x80, 60, 0}, {0x81, 61, 0}};
    for (uint8_t ch = 0; ch < 16; ++ch) {
        expected.push_back({static_cast<uint8_t>(0xB0 | ch), 64, 0});
        expected.push_back({static_cast<uint8_t>(0xB0 | ch), 123, 0});
    }
    ASSERT_TRUE(probe.waitForEvents(expected.size(), 5s));
    EXPECT_EQ(probe.messages(), expected);
}

TEST_F(MidiServerRestart, VirtualPortComesBackWithTheServer) {
    const auto id = findDevice("Korvane (virtual port)");
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
    server.stop();
    ASSERT_TRUE(eventually([&] { return midiOutShortMsg(handle, pack(0x90, 1, 1)) != 0; }));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(eventually([&] { return midiOutShortMsg(handle, pack(0x90, 1, 1)) == 0; }));
    const std::string port = midiDiagnostics().openDestination;
    ASSERT_TRUE(probe.open());
    ASSERT_TRUE(probe.connectFrom(port)) << port;
    ASSERT_EQ(midiOutShortMsg(handle, pack(0xC1, 9)), 0u);
    ASSERT_TRUE(probe.waitForEvents(1, 5s));
    EXPECT_EQ(probe.messages(), (std::vector<Bytes>{{0xC1, 9}}));
}

} // namespace
