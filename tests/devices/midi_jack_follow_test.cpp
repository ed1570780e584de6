// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI layer follows its connections on a real JACK server: destinations that go and come
// back, connections that a patchbay removes or adds, and what the owner is told.
#include "devices/midi/midi_events.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_jack_client.h"
#include "devices/midi/midi_jack_port.h"
#include "devices/midi/midi_layer.h"
#include "devices/midi/remembered_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"
#include "saved_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <functional>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace korvane::test;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr const char* kOurPort = "Korvane:midi_out";

class MidiJackFollow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackServerRuns()) << "the JACK fixture server is not running";
        ASSERT_TRUE(probe.open());
    }
    void TearDown() override {
        midiSetChangeHandler({});
        if (handle != 0) midiOutClose(handle);
    }
    void open() {
        // Under load our client may hear of the probe's port a moment after the probe made it.
        std::optional<uint32_t> id;
        eventually([&] { return (id = findDevice(probe.portFullName())).has_value(); });
        ASSERT_TRUE(id.has_value()) << "no output for " << probe.portFullName();
        ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
    }
    MMRESULT send(uint32_t m) { return midiOutShortMsg(handle, m); }

    JackMidiProbe probe{"in", "kf" + std::to_string(getpid())};
    HMIDIOUT handle = 0;
};

TEST_F(MidiJackFollow, FindsDestinationsByFullNameAndTellsTheirSystem) {
    const uint32_t n = midiOutGetNumDevs();
    const auto id = findSavedOutput(probe.portFullName());
    ASSERT_TRUE(id.has_value());
    MidiDestinationInfo info;
    ASSERT_EQ(midiOutGetDestination(*id, &info), MMSYSERR_NOERROR);
    EXPECT_EQ(info.fullName, probe.portFullName());
    EXPECT_EQ(info.api, MidiApiKind::Jack);
    EXPECT_FALSE(info.isVirtual);
    const auto virtualPort = findSavedOutput("Korvane (virtual port)");
    ASSERT_TRUE(virtualPort.has_value());
    ASSERT_EQ(midiOutGetDestination(*virtualPort, &info), MMSYSERR_NOERROR);
    EXPECT_TRUE(info.isVirtual);
    EXPECT_EQ(info.fullName, kOurPort);
    EXPECT_EQ(midiOutGetDestination(n, &info), MMSYSERR_BADDEVICEID);
    EXPECT_FALSE(findSavedOutput("nobody:nothing").has_value());
}

// The program begins connecting before its window is up; the first listing takes that session
// up, and it serves as one opened there would.
TEST_F(MidiJackFollow, AnEarlyConnectIsTakenUpByTheFirstListing) {
    midiConnectEarly();
    midiConnectEarly(); // a second call while it is under way changes nothing
    ASSERT_TRUE(findDevice(probe.portFullName()).has_value());
    EXPECT_TRUE(midiDiagnostics().jackLive);
    open();
    ASSERT_TRUE(sendUntilArrived(handle, pack(0x90, 60, 100), [&] {
        return !probe.messages().empty();
    })) << layerState();
    EXPECT_EQ(probe.messages()[0], (Bytes{0x90, 60, 100}));
}

// A client that began connecting and is never asked for again is closed in order.
TEST_F(MidiJackFollow, AnEarlyConnectNobodyTakesUpEndsInOrder) {
    MidiWake wake;
    {
        JackClient client(wake);
        client.openEarly();
    }
    JackClient again(wake);
    again.openEarly();
    EXPECT_TRUE(again.open()) << again.lastError() << ": the name is free again";
}

TEST_F(MidiJackFollow, AnOpenThatFailsSaysWhy) {
    const auto id = findDevice(probe.portFullName());
    ASSERT_TRUE(id.has_value());
    probe.close();
    HMIDIOUT h = 0;
    // Gone, or (where the server still shows the port for a moment) refusing the connection.
    const MMRESULT r = midiOutOpen(&h, *id, 0, 0, 0);
    EXPECT_TRUE(r == MIDIERR_NOTREADY || r == MMSYSERR_ALLOCATED) << r;
    const std::string text = errorText(r);
    EXPECT_NE(text.find(probe.portFullName()), std::string::npos) << text;
}

TEST_F(MidiJackFollow, APatchbayDisconnectIsNoticedAndRespected) {
    open();
    ASSERT_TRUE(sendUntilArrived(handle, pack(0x90, 1, 1), [&] {
        return !probe.messages().empty();
    })) << layerState();
    ASSERT_TRUE(probe.disconnectFrom(kOurPort));

    // Refused at once; told apart from a destination that closes once it has stayed a moment.
    MMRESULT failure = 0;
    ASSERT_TRUE(eventually([&] { return (failure = send(pack(0x90, 2, 2))) != 0; }));
    EXPECT_TRUE(failure == MIDIERR_NOTREADY || failure == MIDIERR_DISCONNECTED) << failure;
    ASSERT_TRUE(eventually([&] { return send(pack(0x90, 2, 2)) == MIDIERR_DISCONNECTED; }));
    EXPECT_NE(errorText(MIDIERR_DISCONNECTED).find("disconnected"), std::string::npos);
    // The layer has handled the disconnect: it did not connect again behind the patchbay's back.
    midiProcessEvents();
    EXPECT_TRUE(midiDiagnostics().disconnectedOutside);
    EXPECT_FALSE(midiDiagnostics().connected);
    EXPECT_EQ(probe.connectionCount(), 0);
    EXPECT_EQ(send(pack(0x90, 3, 3)), MIDIERR_DISCONNECTED);

    // Connected again from outside: used at once, and the first message accepted arrives.
    // (A message accepted just before the disconnect took effect may still come first.)
    ASSERT_TRUE(probe.connectFrom(kOurPort));
    ASSERT_TRUE(eventually([&] { return send(pack(0x90, 4, 4)) == 0; }));
    ASSERT_TRUE(eventually([&] {
        const auto got = probe.messages();
        return !got.empty() && got.back() == Bytes{0x90, 4, 4};
    }));
    EXPECT_TRUE(midiDiagnostics().connected);
    EXPECT_FALSE(midiDiagnostics().disconnectedOutside);
}

TEST_F(MidiJackFollow, ConnectionsMadeFromOutsideToMoreDestinationsAreServed) {
    open();
    JackMidiProbe second{"in", "kg" + std::to_string(getpid())};
    ASSERT_TRUE(second.open());
    ASSERT_TRUE(second.connectFrom(kOurPort));
    ASSERT_TRUE(eventually([&] { return second.connectionCount() == 1; }));
    // On a loaded server the second destination was seen to miss the first message (a late
    // cycle, or the new connection not yet in effect): what it has not got is sent again, twice
    // at most.
    for (int attempt = 0; attempt < 3 && second.messages().empty(); ++attempt) {
        ASSERT_EQ(send(pack(0xB2, 7, 99)), 0u);
        ASSERT_TRUE(probe.waitForEvents(1, 5s));
        second.waitForEvents(1, 5s);
    }
    EXPECT_EQ(second.messages(), (std::vector<Bytes>{{0xB2, 7, 99}}));

    // Our own destination removed by a patchbay: the other connection still carries messages.
    ASSERT_TRUE(probe.disconnectFrom(kOurPort));
    ASSERT_TRUE(eventually([&] { return midiDiagnostics().disconnectedOutside; }));
    second.clear();
    ASSERT_TRUE(sendUntilArrived(handle, pack(0xB2, 7, 98), [&] {
        return !second.messages().empty();
    })) << layerState();
    EXPECT_EQ(second.messages().back(), (Bytes{0xB2, 7, 98}));
}

TEST_F(MidiJackFollow, TheFirstMessageAfterEveryReconnectArrives) {
    open();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        probe.close();
        ASSERT_TRUE(eventually([&] { return send(pack(0x90, 1, 1)) != 0; }));
        ASSERT_TRUE(probe.open());
        probe.clear();
        const uint32_t first = pack(0x91, static_cast<uint8_t>(round), 1);
        ASSERT_TRUE(sendUntilArrived(handle, first, [&] { return !probe.messages().empty(); }))
            << layerState();
        EXPECT_EQ(probe.messages().front(), (Bytes{0x91, static_cast<uint8_t>(round), 1}));
    }
}

// Most JACK programs register their ports before they activate their client, and jackd refuses
// to connect to a client that is not active yet: the layer sees the port come back, its first
// connect is refused, and the destination must still be connected once it has activated.
TEST_F(MidiJackFollow, ADestinationThatActivatesAfterRegisteringItsPortIsConnectedEveryTime) {
    open();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        probe.close();
        ASSERT_TRUE(eventually([&] { return !midiDiagnostics().connected; }));
        ASSERT_TRUE(probe.openInactive());
        // The layer sees the port of the inactive client and handles that once more, as the
        // event loop would: its connect is refused.
        ASSERT_TRUE(eventually([&] { return findDevice(probe.portFullName()).has_value(); }));
        midiProcessEvents();
        // PipeWire's JACK connects to a client that is not active yet: there is nothing to
        // refuse, and the destination must be reached all the same.
        if (std::getenv("KORVANE_JACK_IS_PIPEWIRE") == nullptr) {
            ASSERT_FALSE(midiDiagnostics().connected) << "the destination is not active yet";
            ASSERT_EQ(probe.connectionCount(), 0);
        }

        ASSERT_TRUE(probe.activate());
        probe.clear();
        const uint8_t note = static_cast<uint8_t>(round);
        ASSERT_TRUE(sendUntilArrived(handle, pack(0x92, note, 1), [&] {
            return !probe.messages().empty();
        })) << layerState();
        EXPECT_EQ(probe.messages().front(), (Bytes{0x92, note, 1}));
        EXPECT_EQ(probe.connections(), std::vector<std::string>{kOurPort});
    }
}

// PipeWire reports the removal of the connection of an earlier open after the next open has
// connected the same two ports again: a late report must not take down the connection that
// stands. The port is driven by hand here, so that the report comes exactly then.
TEST_F(MidiJackFollow, ALateReportOfAnEarlierConnectionsRemovalLeavesTheCurrentOneUp) {
    MidiWake wake;
    JackClient client(wake);
    ASSERT_TRUE(client.open()) << client.lastError();
    JackOutputPort port(client, probe.portFullName());
    ASSERT_EQ(port.open(), MMSYSERR_NOERROR);
    const auto arrives = [&](const Bytes& bytes) {
        EXPECT_EQ(port.send(bytes.data(), bytes.size()), MMSYSERR_NOERROR);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            port.follow({client.takeEvents(), {}});
            const auto got = probe.messages();
            if (!got.empty() && got.back() == bytes) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    };
    ASSERT_TRUE(arrives({0x90, 1, 1}));
    const std::vector<std::string> sources = probe.connections();
    ASSERT_EQ(sources.size(), 1u);

    MidiEvents late;
    late.jack.connections.push_back({sources[0], probe.portFullName(), false});
    port.follow(late);
    EXPECT_TRUE(port.status().connected);
    EXPECT_TRUE(arrives({0x90, 2, 2})) << "got " << probe.messages().size() << " messages";
    EXPECT_EQ(port.status().dropped, 0u);
}

// Message i of a stream carries i in its data bytes (and in the channel above 16383).
uint32_t numbered(uint32_t i) {
    return pack(static_cast<uint8_t>(0xB0 | ((i >> 14) & 0x0F)), i & 0x7F, (i >> 7) & 0x7F);
}
uint32_t numberOf(const Bytes& b) {
    return uint32_t(b[0] & 0x0F) << 14 | uint32_t(b[2]) << 7 | b[1];
}

TEST_F(MidiJackFollow, EveryAcceptedMessageArrivesOrIsCountedWhenTheDestinationCloses) {
    open();
    const uint64_t undeliveredBefore = midiDiagnostics().undeliveredMessages;
    std::atomic<bool> closed{false};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::thread closer([&] {
        while (probe.events().size() < 2000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        probe.close();
        closed = true;
    });
    uint32_t sent = 0;
    // A stream of about 100,000 messages a second until the destination is gone.
    while (std::chrono::steady_clock::now() < deadline) {
        const MMRESULT r = send(numbered(sent));
        if (r == MMSYSERR_NOERROR)
            ++sent;
        else if (closed)
            break;
        const auto until = std::chrono::steady_clock::now() + 10us;
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    closer.join();
    ASSERT_GE(probe.messages().size(), 2000u)
        << "the stream did not get through: " << sent << " accepted, delivered "
        << midiDiagnostics().deliveredMessages << ", undelivered "
        << midiDiagnostics().undeliveredMessages;
    ASSERT_TRUE(eventually([&] { return !midiDiagnostics().connected; }));
    const auto got = probe.messages();
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(numberOf(got[i]), i) << "message " << i << " arrived out of order or not at all";
    const uint64_t undelivered = midiDiagnostics().undeliveredMessages - undeliveredBefore;
    // Messages handed to JACK in the very cycle in which the destination went may go nowhere;
    // everything else arrived or was counted.
    const uint64_t unaccounted = sent - got.size() - undelivered;
    EXPECT_LE(unaccounted, 600u) << sent << " accepted, " << got.size() << " arrived, "
                                 << undelivered << " counted as undelivered";
    std::printf("accepted %u, arrived %zu, counted undelivered %llu, unaccounted %llu\n", sent,
                got.size(), static_cast<unsigned long long>(undelivered),
                static_cast<unsigned long long>(unaccounted));
}

TEST_F(MidiJackFollow, TheOwnerIsToldOfDestinationsAndOfTheOutputsConnection) {
    open();
    std::vector<MidiChange> changes;
    midiSetChangeHandler([&](const MidiChange& c) { changes.push_back(c); });
    auto seen = [&](MidiChange::Kind kind, bool connected) {
        for (const auto& c : changes)
            if (c.kind == kind && (kind == MidiChange::Destinations ||
                                   (c.handle == handle && c.connected == connected)))
                return true;
        return false;
    };
    probe.close();
    // Both are told, in either order: our process callback may see the connection go before
    // the worker's look at the graph tells of the port's removal.
    ASSERT_TRUE(eventually(
        [&] { return seen(MidiChange::Output, false) && seen(MidiChange::Destinations, false); }));
    EXPECT_FALSE(findDevice(probe.portFullName()).has_value());
    changes.clear();
    ASSERT_TRUE(probe.open());
    ASSERT_TRUE(eventually(
        [&] { return seen(MidiChange::Output, true) && seen(MidiChange::Destinations, false); }));
    EXPECT_TRUE(findDevice(probe.portFullName()).has_value());
}

// The window tells of a failed reset in a box, and a close can run while that box is open (a
// signal, the window manager): that second close finds nothing left to do, and the first one
// still closes the port it holds, with no failure of its own to report.
TEST_F(MidiJackFollow, ACloseRunWhileAFailedResetIsToldFindsNothingLeftToClose) {
    RememberedOutput output;
    output.start({});
    ASSERT_EQ(output.choose(probe.portFullName()), MMSYSERR_NOERROR);
    const HMIDIOUT open = output.handle();
    ASSERT_TRUE(sendUntilArrived(open, pack(0x90, 60, 100), [&] {
        return !probe.messages().empty();
    })) << layerState();
    // A patchbay takes the connection away: the reset's note-off is refused.
    ASSERT_TRUE(probe.disconnectFrom(kOurPort));
    ASSERT_TRUE(eventually(
        [&] { return midiOutShortMsg(open, pack(0x90, 61, 100)) == MIDIERR_DISCONNECTED; }));

    int told = 0;
    MMRESULT inner = MMSYSERR_ERROR;
    const MMRESULT closed = output.close([&](MMRESULT reset) {
        ++told;
        EXPECT_EQ(reset, MIDIERR_DISCONNECTED);
        EXPECT_EQ(output.handle(), 0u) << "the handle is forgotten before the failure is told";
        inner = output.close();
    });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(inner, MMSYSERR_NOERROR);
    EXPECT_EQ(closed, MMSYSERR_NOERROR);
    EXPECT_EQ(output.handle(), 0u);
    EXPECT_EQ(midiDiagnostics().openDestination, "");
}

} // namespace

namespace {

// JACK keeps an output buffer's events from one cycle to the next: a port of ours that stays
// registered after a close sends nothing again, however long a destination stays connected to
// it and however many cycles run.
TEST_F(MidiJackFollow, AClosedOutputSendsNothingAgainToADestinationStillConnected) {
    open();
    ASSERT_TRUE(sendUntilArrived(handle, pack(0x90, 60, 100), [&] {
        return !probe.messages().empty();
    })) << layerState();
    ASSERT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    handle = 0;
    const Bytes lastOfTheReset{0xBF, 0x7B, 0x00};
    ASSERT_TRUE(eventually([&] {
        const auto m = probe.messages();
        return !m.empty() && m.back() == lastOfTheReset;
    }));
    const auto sent = probe.messages();
    // A patchbay connects the idle port again: its buffer of the reset's last cycle must not
    // reach the destination.
    ASSERT_TRUE(probe.connectFrom(kOurPort));
    const uint64_t cycles = probe.cycles();
    ASSERT_TRUE(eventually([&] { return probe.cycles() >= cycles + 16; }));
    EXPECT_EQ(probe.messages(), sent);
}

} // namespace

namespace {

// The GUI thread can be kept from its event loop (stopped, or busy) for as long as a destination
// takes to restart: the layer then hears of the removal and the return at once, and the returned
// port may carry the same identity as the one that went. It is connected again all the same.
TEST_F(MidiJackFollow, ADestinationThatRestartedWhileTheLoopWasAwayIsConnectedAgain) {
    open();
    ASSERT_TRUE(eventually([&] { return midiDiagnostics().connected; }));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Nothing is handled by the layer from here until the destination is back.
        probe.close();
        ASSERT_TRUE(probe.open());
        probe.clear();
        const uint8_t note = static_cast<uint8_t>(round);
        ASSERT_TRUE(sendUntilArrived(handle, pack(0x93, note, 1), [&] {
            return !probe.messages().empty();
        })) << layerState();
        EXPECT_EQ(probe.messages().front(), (Bytes{0x93, note, 1}));
    }
}

} // namespace

namespace {

// Waits on the layer's descriptors and handles its events when they are readable, as an owner
// without Qt does (and as the pump does: again after 250 ms while the layer asks for it), until
// `done` or the timeout.
bool handleOnWakesUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool again = midiProcessEvents();
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        std::vector<pollfd> fds;
        for (int fd : midiEventDescriptors())
            fds.push_back({fd, POLLIN, 0});
        const int wait = again ? std::min<int>(250, int(left.count())) : int(left.count());
        poll(fds.data(), fds.size(), wait);
        again = midiProcessEvents();
    }
    return true;
}

// The connect of a reconnection is made off the GUI thread and answered later: an owner that
// handles the layer's events only when its descriptors wake it sees the output connected again
// each time, and the first message after each return arrives.
TEST_F(MidiJackFollow, AReconnectMadeOffTheEventLoopIsToldThroughTheLayersDescriptors) {
    open();
    ASSERT_TRUE(handleOnWakesUntil([] { return midiDiagnostics().connected; })) << layerState();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        probe.close();
        ASSERT_TRUE(handleOnWakesUntil([] { return !midiDiagnostics().connected; }))
            << layerState();
        ASSERT_TRUE(probe.open());
        probe.clear();
        ASSERT_TRUE(handleOnWakesUntil([] { return midiDiagnostics().connected; })) << layerState();
        const uint8_t note = static_cast<uint8_t>(round);
        ASSERT_TRUE(sendUntilArrived(
            handle, pack(0x94, note, 1), [&] { return !probe.messages().empty(); },
            [](const std::function<bool()>& done) { return handleOnWakesUntil(done); }))
            << layerState();
        EXPECT_EQ(probe.messages(), (std::vector<Bytes>{{0x94, note, 1}}));
    }
}

// A port of ours driven by hand on a client of the test's own, following what the client hands
// it, as the layer does.
struct DrivenPort {
    explicit DrivenPort(JackClient& c, const std::string& destination)
        : client(c), port(c, destination) {}
    bool followUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            port.follow({client.takeEvents(), {}});
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Sends until the port takes the message; true when it arrives, alone, at `probe`.
    bool delivers(JackMidiProbe& probe, const Bytes& bytes) {
        probe.clear();
        if (!followUntil([&] { return port.send(bytes.data(), bytes.size()) == 0; })) return false;
        return followUntil([&] { return !probe.messages().empty(); }) &&
               probe.messages() == std::vector<Bytes>{bytes};
    }
    JackClient& client;
    JackOutputPort port;
};

// The destination goes again while the connect to its return is still with the worker: whether
// the connect was made to it or refused, the output ends unconnected and refusing sends, and the
// destination's next return is connected.
TEST_F(MidiJackFollow, ADestinationGoneWhileItsReconnectIsPendingIsConnectedOnItsNextReturn) {
    MidiWake wake;
    JackClient client(wake);
    ASSERT_TRUE(client.open()) << client.lastError();
    DrivenPort driven(client, probe.portFullName());
    JackOutputPort& port = driven.port;
    ASSERT_EQ(port.open(), MMSYSERR_NOERROR);
    ASSERT_TRUE(driven.delivers(probe, {0x95, 0, 1}));
    const std::string name = probe.portFullName();
    const uint8_t any[3] = {0x95, 1, 1};
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        probe.close();
        ASSERT_TRUE(driven.followUntil([&] { return !port.status().connected; }));
        ASSERT_TRUE(probe.open());
        // The port sees the return and asks for its connect; the destination goes at once.
        ASSERT_TRUE(driven.followUntil([&] { return client.hasPort(name); }));
        port.follow({client.takeEvents(), {}});
        probe.close();
        ASSERT_TRUE(driven.followUntil([&] {
            return !client.hasPort(name) && !port.status().connected &&
                   port.send(any, 3) == MIDIERR_NOTREADY;
        }));
        ASSERT_TRUE(probe.open());
        EXPECT_TRUE(driven.delivers(probe, {0x95, static_cast<uint8_t>(round), 1}))
            << "got " << probe.messages().size() << " messages, error " << port.status().lastError;
        EXPECT_EQ(probe.connectionCount(), 1);
    }
}

// The client of the destination leaves and returns just before an open to it, and our client
// hears of the leaving only after the open: the connection the open made stays up, and the
// message sent at once goes through it.
TEST_F(MidiJackFollow, ALeavingHeardOfAfterAnOpenToTheReturnLeavesItsConnectionUp) {
    MidiWake wake;
    JackClient client(wake);
    ASSERT_TRUE(client.open()) << client.lastError();
    const std::string name = probe.portFullName();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        probe.close();
        ASSERT_TRUE(probe.open());
        // Our client has been told, and has looked at the graph, before the open.
        const uint64_t cycles = probe.cycles();
        ASSERT_TRUE(
            eventually([&] { return client.hasPort(name) && probe.cycles() >= cycles + 4; }));
        DrivenPort driven(client, name);
        ASSERT_EQ(driven.port.open(), MMSYSERR_NOERROR) << driven.port.status().lastError;
        probe.clear();
        const Bytes first{0x96, static_cast<uint8_t>(round), 1};
        ASSERT_EQ(driven.port.send(first.data(), first.size()), MMSYSERR_NOERROR);
        EXPECT_TRUE(driven.followUntil([&] { return !probe.messages().empty(); }))
            << driven.port.status().dropped << " dropped";
        EXPECT_EQ(probe.messages(), std::vector<Bytes>{first});
        EXPECT_EQ(driven.port.status().dropped, 0u);
    }
}

// An output closed and opened again to the same destination uses the same port of ours: when
// the layer is busy in between, the report that the close removed its connection is handled
// after the new open, and must not take down the connection that open made. The first message
// after each open arrives.
TEST_F(MidiJackFollow, AnOutputReopenedKeepsItsNewConnectionAndSendsTheFirstMessage) {
    open();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint8_t note = static_cast<uint8_t>(round);
        probe.clear();
        ASSERT_TRUE(sendUntilArrived(handle, pack(0x97, note, 1), [&] {
            return !probe.messages().empty();
        })) << layerState();
        EXPECT_EQ(probe.messages(), (std::vector<Bytes>{{0x97, note, 1}}));
        ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
        handle = 0;
        // The layer's client looks at the graph after the close; the layer is busy meanwhile.
        const uint64_t cycles = probe.cycles();
        while (probe.cycles() < cycles + 4)
            std::this_thread::sleep_for(1ms);
        const auto id = findDevice(probe.portFullName());
        ASSERT_TRUE(id.has_value());
        ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
    }
}

} // namespace

namespace {

// An output opened while the server runs late: the connection the open made comes into effect
// only cycles later, and a look at the graph taken before that must not count as its removal by
// another program (which the layer would obey for good). Once the server is on time again, the
// destination gets what is sent.
TEST_F(MidiJackFollow, AConnectionMadeWhileTheServerRunsLateIsKept) {
    JackLateClient late("kl" + std::to_string(getpid()));
    ASSERT_TRUE(late.isOpen());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        late.setLate(true);
        open();
        const auto lateUntil = std::chrono::steady_clock::now() + 600ms;
        while (std::chrono::steady_clock::now() < lateUntil) {
            midiProcessEvents();
            std::this_thread::sleep_for(5ms);
        }
        late.setLate(false);
        ASSERT_TRUE(eventually([] { return midiDiagnostics().connected; })) << layerState();
        probe.clear();
        ASSERT_TRUE(sendUntilArrived(handle, pack(0x92, 60, uint8_t(round + 1)), [&] {
            return !probe.messages().empty();
        })) << layerState();
        EXPECT_EQ(probe.messages().front(), (Bytes{0x92, 60, uint8_t(round + 1)}));
        ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
        handle = 0;
    }
}

} // namespace
