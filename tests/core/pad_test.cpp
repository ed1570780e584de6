// SPDX-License-Identifier: GPL-3.0-or-later
// Further axes played as velocity pads: the velocity of a pull, the strike and release points.
#include "core/extra_inputs.h"
#include "core/pad.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pull from rest to full travel taking `pullMs`, sampled every millisecond as a gamepad
// reporting at 1 kHz would; the samples after full travel stay there.
std::vector<AxisPosition> pull(int pullMs, uint32_t startUs = 1'000'000, int samples = 0) {
    std::vector<AxisPosition> out;
    const int n = samples ? samples : pullMs + 2;
    for (int k = 1; k <= n; ++k) {
        const uint32_t travel = k >= pullMs ? 65535u : 65535u * uint32_t(k) / uint32_t(pullMs);
        out.push_back({2, static_cast<uint16_t>(travel), startUs + 1000u * uint32_t(k)});
    }
    return out;
}

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        Globals.Extra.ensure(axisInput(2));
        ExtraAxis& a = axis();
        a.Pad.Enabled = true;
        a.A.Channel = 2;
        a.A.Def = makeDef(128, 144, {0, 60, 100}); // BUTTON Note B 128 T 144 0 60 100
    }
    ExtraAxis& axis() { return *Globals.Extra.axis(2); }
    // Plays the samples; returns the index of each that sent something, with its bytes.
    std::vector<std::pair<size_t, Bytes>> play(const std::vector<AxisPosition>& samples) {
        std::vector<std::pair<size_t, Bytes>> sent;
        for (size_t i = 0; i < samples.size(); ++i) {
            out.clear();
            translateExtraAxes(Globals, &out, std::span(&samples[i], 1));
            for (const Bytes& b : out.bytes())
                sent.emplace_back(i, b);
        }
        return sent;
    }
    RecordingOutput out;
};

TEST(PadVelocity, FallsWithThePullTimeOnEveryCurve) {
    struct Row {
        PadCurve curve;
        uint8_t v5, v20, v80, v300; // pulls of 5, 20, 80 and 300 ms from rest to full
    };
    const Row rows[] = {
        {PadCurve::Linear, 108, 80, 52, 25},
        {PadCurve::Soft, 117, 101, 81, 56},
        {PadCurve::Hard, 93, 51, 22, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.curve));
        EXPECT_EQ(padVelocity(r.curve, 5'000), r.v5);
        EXPECT_EQ(padVelocity(r.curve, 20'000), r.v20);
        EXPECT_EQ(padVelocity(r.curve, 80'000), r.v80);
        EXPECT_EQ(padVelocity(r.curve, 300'000), r.v300);
        // The ends, and never 0 however slow.
        EXPECT_EQ(padVelocity(r.curve, 0), 127);
        EXPECT_EQ(padVelocity(r.curve, kPadFastestUs), 127);
        EXPECT_EQ(padVelocity(r.curve, kPadSlowestUs), 1);
        EXPECT_EQ(padVelocity(r.curve, UINT32_MAX), 1);
        uint8_t last = 127;
        for (uint32_t t = kPadFastestUs; t <= kPadSlowestUs; t += 997) {
            const uint8_t v = padVelocity(r.curve, t);
            ASSERT_LE(v, last) << t;
            ASSERT_GE(v, 1) << t;
            last = v;
        }
    }
}

TEST(PadVelocity, PullTimeIsTheWholeTravelAtTheSpeedSeen) {
    EXPECT_EQ(padPullTime(13107, 1000, 26214, 2000), 5000u); // a fifth of the travel per ms
    EXPECT_EQ(padPullTime(0, 0, 65535, 300'000), 300'000u);
    EXPECT_EQ(padPullTime(100, UINT32_MAX - 499, 100 + 6553, 500), 10'000u); // the clock wrapped
    EXPECT_EQ(padPullTime(500, 0, 500, 1000), 0u);
}

TEST_F(PadTest, PullsStrikeAtTheStrikePointWithTheirVelocity) {
    struct Row {
        int pullMs;
        size_t strikeSample; // the sample reaching 25 % of the travel
        uint8_t velocity;
    };
    // Samples at k ms: travel 65535 k / pull, so the pull time seen is the pull's own.
    const Row rows[] = {{5, 1, 108}, {20, 4, 80}, {80, 19, 52}, {300, 74, 25}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pullMs);
        SetUp();
        const auto sent = play(pull(r.pullMs));
        ASSERT_EQ(sent.size(), 1u); // held at full travel: struck once
        EXPECT_EQ(sent[0].first, r.strikeSample);
        EXPECT_EQ(sent[0].second, (Bytes{0x92, 60, r.velocity}));
        EXPECT_TRUE(axis().PadNow.Down);
    }
}

// A trigger's jitter on the way up (a sample a little lower, above the release point) does not
// start the timing again: the pull strikes as the smooth one does, not as the fastest.
TEST_F(PadTest, AJitterOnTheWayUpKeepsThePullsTiming) {
    const std::vector<AxisPosition> smooth = pull(300);
    std::vector<AxisPosition> jittery = smooth;
    // The sample before the one reaching the strike point (75 ms of 300 is 25 %) 10 lower.
    jittery[73].position = static_cast<uint16_t>(jittery[72].position - 10);
    const auto a = play(smooth);
    SetUp();
    const auto b = play(jittery);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].second, (Bytes{0x92, 60, 25}));
    EXPECT_EQ(b[0].second, a[0].second);
}

TEST_F(PadTest, ReachingTheStrikePointInOneSampleIsTheLoudest) {
    const auto sent = play({{2, 30000, 5000}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, (Bytes{0x92, 60, 127}));
}

TEST_F(PadTest, LetsGoAtTheReleasePointAndNeverStrikesTwiceWhileHeld) {
    axis().Pad.On = 40;
    axis().Pad.Off = 20;
    const uint16_t on = 65535 * 40 / 100, off = 65535 * 20 / 100;
    // Up to just short of the strike point, then over it; back down to just above the release
    // point and up again (no second strike); down to the release point (Off); up again (a new
    // strike, timed from its own first sample).
    const std::vector<AxisPosition> samples = {
        {2, 1000, 0},
        {2, uint16_t(on - 1), 10'000},
        {2, on, 20'000},
        {2, 65535, 21'000},
        {2, uint16_t(off + 1), 30'000},
        {2, 60000, 31'000},
        {2, off, 40'000},
        {2, 3000, 41'000},
        {2, 3000 + 6553, 42'000},
        {2, 60000, 43'000},
    };
    const auto sent = play(samples);
    ASSERT_EQ(sent.size(), 3u);
    // The first pull: 1000 to `on` in 20 ms, so the whole travel in 65535 x 20 / (on - 1000).
    const uint8_t first = padVelocity(PadCurve::Linear, padPullTime(1000, 0, on, 20'000));
    EXPECT_EQ(sent[0].first, 2u);
    EXPECT_EQ(sent[0].second, (Bytes{0x92, 60, first}));
    EXPECT_EQ(sent[1].first, 6u);
    EXPECT_EQ(sent[1].second, (Bytes{0x82, 60, first})); // the definition's Off
    EXPECT_EQ(sent[2].first, 9u);
    // The new pull is seen first at 3000 + 6553 (41 ms was a fall, not a rise).
    const uint8_t second =
        padVelocity(PadCurve::Linear, padPullTime(3000 + 6553, 42'000, 60000, 43'000));
    EXPECT_EQ(sent[2].second, (Bytes{0x92, 60, second}));
}

TEST_F(PadTest, TheValueGoesOntoTheDefinitionsRange) {
    struct Row {
        int bottom, top;
        uint8_t velocity, value;
    };
    // BUTTON Hit B bottom T top 176 20 L: the velocity scaled onto Bottom..Top, rounded away
    // from Bottom.
    const Row rows[] = {{0, 127, 108, 108}, {0, 127, 1, 1},  {20, 40, 1, 21},
                        {20, 40, 127, 40},  {0, 64, 80, 41}, {100, 0, 127, 0}};
    for (const Row& r : rows) {
        TControllerDef def = makeDef(r.bottom, r.top, {176, 20, 0}, 2);
        writeStrike(def, r.velocity);
        EXPECT_EQ(def.Msg[2], r.value) << r.bottom << ".." << r.top << " v " << int(r.velocity);
    }
    // A note on's velocity is never 0 (a note off), however the range runs.
    TControllerDef falling = makeDef(127, 0, {144, 60, 0}, 2); // BUTTON X B 127 T 0 144 60 L
    writeStrike(falling, 127);
    EXPECT_EQ(falling.Msg[2], 1);
    // A note definition with L on its status byte: Top as status, the velocity in every note on
    // (the program change between them is cut as two bytes).
    TControllerDef chord = makeDef(128, 144, {0, 60, 100, 192, 5, 144, 64, 100});
    writeStrike(chord, 33);
    EXPECT_EQ(chord.Msg[0], 144);
    EXPECT_EQ(chord.Msg[2], 33);
    EXPECT_EQ(chord.Msg[7], 33);
    EXPECT_EQ(chord.Msg[4], 5);
}

TEST_F(PadTest, ReverseRestsAtTheOtherEnd) {
    axis().A.Reverse = true;
    std::vector<AxisPosition> samples = pull(20);
    for (AxisPosition& s : samples)
        s.position = static_cast<uint16_t>(65535 - s.position);
    const auto sent = play(samples);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 4u);
    EXPECT_EQ(sent[0].second, (Bytes{0x92, 60, 80}));
}

TEST_F(PadTest, APausedPadStrikesNothingButEndsItsNote) {
    play(pull(5));
    axis().A.Stop = true;
    const auto released = play({{2, 0, 100'000}});
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].second, (Bytes{0x82, 60, 108}));
    EXPECT_TRUE(play(pull(5, 200'000)).empty());
}

TEST_F(PadTest, StoppingLetsGoOfStruckPadsOnly) {
    Globals.Extra.ensure(axisInput(3));
    ExtraAxis& other = *Globals.Extra.axis(3);
    other.Pad.Enabled = true;
    other.A.Def = makeDef(0, 127, {176, 64, 0}, 2);
    play(pull(5));
    out.clear();
    releasePads(Globals, out);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0x82, 60, 108}}));
    EXPECT_FALSE(axis().PadNow.Down);
    out.clear();
    releasePads(Globals, out);
    EXPECT_TRUE(out.bytes().empty());
}

TEST_F(PadTest, AnOrdinaryAxisBesideAPadMapsAsBefore) {
    Globals.Extra.ensure(axisInput(3));
    ExtraAxis& plain = *Globals.Extra.axis(3);
    plain.A.Def = makeDef(0, 127, {176, 1, 0}, 2);
    const AxisPosition moved[] = {{3, 65535, 0}, {2, 65535, 0}};
    std::optional<int16_t> shown[2];
    translateExtraAxes(Globals, &out, moved, shown);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 1, 120}, {0x92, 60, 127}}));
    EXPECT_EQ(shown[0], 57);
    EXPECT_EQ(shown[1], 127); // the pad shows its velocity
}

TEST_F(PadTest, PadsTakeButtonDefinitions) {
    Globals.Sliders[0] = makeDef(0, 127, {176, 1, 0}, 2);
    Globals.SliderCount = 1;
    Globals.Buttons[0] = makeDef(0, 127, {176, 64, 0}, 2);
    Globals.Buttons[1] = makeDef(128, 144, {0, 62, 90});
    Globals.ButtonCount = 2;
    axis().A.ControllerID = 1;
    selectExtraDefinitions(Globals);
    EXPECT_EQ(axis().A.Def.Msg[1], 62);
    axis().Pad.Enabled = false;
    axis().A.ControllerID = 0;
    selectExtraDefinitions(Globals);
    EXPECT_EQ(axis().A.Def.Msg[1], 1);
}

// A pad has its strike and release points: a dead zone set on its axis (in the profile, or
// before it became a pad) neither moves them nor keeps a strike from going out.
TEST_F(PadTest, ADeadZoneLeavesAPadsPointsAsTheyAre) {
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger" : "stick");
        resetGlobals();
        SetUp();
        axis().Zone = {60, trigger};
        const auto strike = static_cast<uint16_t>(padStrikeTravel(axis().Pad));
        const std::vector<AxisPosition> samples = {{2, 0, 1000},
                                                   {2, static_cast<uint16_t>(strike - 1), 2000},
                                                   {2, strike, 3000},
                                                   {2, padReleaseTravel(axis().Pad), 4000}};
        const auto sent = play(samples);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].first, 2u) << "struck at the strike point, inside the zone";
        EXPECT_EQ(sent[0].second[0], 0x92);
        EXPECT_EQ(sent[1].first, 3u) << "let go at the release point";
    }
}

} // namespace
