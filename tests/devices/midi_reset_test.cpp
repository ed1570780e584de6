// SPDX-License-Identifier: GPL-3.0-or-later
// The reset net of an open output over a port that refuses chosen messages: every message is
// tried, the first refusal is returned, and the notes that could not be ended are kept.
#include "devices/midi/midi_handles.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Records what it accepted; refuses the messages in `refuse` (by bytes) with `error`.
class ScriptedPort final : public MidiOutputPort {
public:
    std::vector<Bytes> accepted;
    std::set<Bytes> refuse;
    MMRESULT error = MIDIERR_BUSY;
    MMRESULT resetResult = MMSYSERR_NOERROR;
    int resets = 0;

    MMRESULT open() override { return MMSYSERR_NOERROR; }
    MMRESULT send(const uint8_t* bytes, std::size_t size) override {
        Bytes b(bytes, bytes + size);
        if (refuse.count(b)) return error;
        accepted.push_back(std::move(b));
        return MMSYSERR_NOERROR;
    }
    MMRESULT reset() override {
        ++resets;
        return resetResult;
    }
    void close() override {}
    bool follow(const MidiEvents&) override { return false; }
    bool waiting() const override { return false; }
    MidiPortStatus status() const override { return {}; }
    std::string name() const override { return "scripted"; }
};

struct Fixture {
    OpenOutput output;
    ScriptedPort* port;
    Fixture() {
        auto p = std::make_unique<ScriptedPort>();
        port = p.get();
        output.port = std::move(p);
    }
    void play(std::initializer_list<Bytes> messages) {
        for (const auto& m : messages)
            ASSERT_EQ(output.send(m.data(), m.size()), MMSYSERR_NOERROR);
        port->accepted.clear();
    }
};

std::vector<Bytes> controllerNet() {
    std::vector<Bytes> net;
    for (uint8_t ch = 0; ch < 16; ++ch) {
        net.push_back({static_cast<uint8_t>(0xB0 | ch), 64, 0});
        net.push_back({static_cast<uint8_t>(0xB0 | ch), 123, 0});
    }
    return net;
}

TEST(MidiReset, ARefusedMessageDoesNotStopTheRest) {
    Fixture f;
    f.play({{0x90, 60, 100}, {0x91, 61, 100}, {0x92, 62, 100}});
    f.port->refuse = {{0x81, 61, 0}, {0xB3, 64, 0}};
    EXPECT_EQ(f.output.reset(), MIDIERR_BUSY);

    std::vector<Bytes> expected = {{0x80, 60, 0}, {0x82, 62, 0}};
    for (const auto& m : controllerNet())
        if (m != Bytes{0xB3, 64, 0}) expected.push_back(m);
    EXPECT_EQ(f.port->accepted, expected);
    EXPECT_EQ(f.port->resets, 1) << "the port's own reset runs after a refusal too";

    // The note that could not be ended is ended by the next reset, and only that one.
    f.port->refuse.clear();
    f.port->accepted.clear();
    EXPECT_EQ(f.output.reset(), MMSYSERR_NOERROR);
    ASSERT_FALSE(f.port->accepted.empty());
    EXPECT_EQ(f.port->accepted.front(), (Bytes{0x81, 61, 0}));
    EXPECT_EQ(f.port->accepted.size(), 1 + controllerNet().size());
}

TEST(MidiReset, ReturnsTheFirstErrorAndThePortsResetIsTried) {
    const struct {
        const char* what;
        std::set<Bytes> refuse;
        MMRESULT portReset;
        MMRESULT expected;
        MMRESULT refusal = MIDIERR_BUSY;
    } rows[] = {
        {"nothing refused", {}, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {"only the port's reset fails", {}, MMSYSERR_ERROR, MMSYSERR_ERROR},
        {"a message and the port's reset", {{0xB0, 123, 0}}, MMSYSERR_ERROR, MIDIERR_BUSY},
        // Refused because the destination is not there: nothing to silence, no failure.
        {"destination gone",
         {{0xB0, 123, 0}},
         MMSYSERR_NOERROR,
         MMSYSERR_NOERROR,
         MIDIERR_NOTREADY},
        {"server gone", {{0xB0, 123, 0}}, MMSYSERR_NOERROR, MIDIERR_NOJACK, MIDIERR_NOJACK},
        {"gone, and the port's reset fails",
         {{0xB0, 123, 0}},
         MMSYSERR_ERROR,
         MMSYSERR_ERROR,
         MIDIERR_NOTREADY},
        {"disconnected by another program",
         {{0xB0, 123, 0}},
         MMSYSERR_NOERROR,
         MIDIERR_DISCONNECTED,
         MIDIERR_DISCONNECTED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        f.port->refuse = row.refuse;
        f.port->error = row.refusal;
        f.port->resetResult = row.portReset;
        EXPECT_EQ(f.output.reset(), row.expected);
        EXPECT_EQ(f.port->resets, 1);
        EXPECT_EQ(f.port->accepted.size(), controllerNet().size() - row.refuse.size());
    }
}

} // namespace
