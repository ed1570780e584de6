// SPDX-License-Identifier: GPL-3.0-or-later
// The movement event: position to value, clamps, change detection, template writes.
#include "core/translation.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

namespace {

uint32_t moveParam(uint16_t x, uint16_t y) {
    return static_cast<uint32_t>(y) << 16 | x;
}

// Fills the template with one axis value, maps one position on a fresh axis and checks the
// value written, the message sent and the value shown.
struct AxisCase {
    int bottom, top;
    int highPos; // 0: 7-bit template B0 01 L, otherwise 14-bit E0 L H
    int center, sens;
    bool reverse;
    uint16_t position;
    AxisKind kind;
    int16_t value; // value sent
};

std::ostream& operator<<(std::ostream& os, const AxisCase& c) {
    return os << "B " << c.bottom << " T " << c.top << (c.highPos ? " 14-bit" : " 7-bit")
              << " centre " << c.center << " range " << c.sens << (c.reverse ? " reversed" : "")
              << " position " << c.position
              << (c.kind == AxisKind::Horizontal ? " horizontal" : " vertical") << " -> "
              << c.value;
}

TControllerDef caseDef(const AxisCase& c) {
    return c.highPos ? makeDef(c.bottom, c.top, {0xE0, 0, 0}, 1, 2)
                     : makeDef(c.bottom, c.top, {0xB0, 0x01, 0}, 2);
}

Bytes expectedBytes(const AxisCase& c) {
    const auto bits = static_cast<uint16_t>(c.value);
    if (c.highPos)
        return {0xE0, static_cast<uint8_t>(bits & 0x7F), static_cast<uint8_t>((bits >> 7) & 0x7F)};
    return {0xB0, 0x01, static_cast<uint8_t>(bits & 0x7F)};
}

class AxisTable : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisTable, SendsAndShowsTheMappedValue) {
    const AxisCase& c = GetParam();
    TAssignment a = makeAssignment(caseDef(c), 0, c.center, c.sens);
    a.Reverse = c.reverse;
    int16_t last = -12345; // differs from every value of these rows
    RecordingOutput out;

    const std::optional<int16_t> shown = mapAxis(a, last, c.position, c.kind, out);

    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(last, c.value);
    EXPECT_EQ(*shown, static_cast<int16_t>(c.value - a.Def.Half));
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{expectedBytes(c)}));
}

constexpr AxisKind H = AxisKind::Horizontal;
constexpr AxisKind V = AxisKind::Vertical;

// The 7-bit slider B 0 T 127 with template B0 01 L over the stick's travel.
std::vector<AxisCase> sevenBitGrid() {
    const uint16_t positions[] = {0, 16384, 32767, 32768, 49152, 65535};
    struct Row {
        int center, sens;
        int16_t values[6];
    };
    const Row rows[] = {
        {5, 10, {0, 30, 60, 60, 90, 120}},     {0, 10, {0, 0, 0, 0, 60, 120}},
        {10, 10, {0, 60, 120, 120, 126, 126}}, {5, 0, {60, 60, 60, 60, 60, 60}},
        {5, 5, {30, 45, 60, 60, 75, 90}},
    };
    std::vector<AxisCase> cases;
    for (const Row& r : rows)
        for (int i = 0; i < 6; ++i)
            for (AxisKind k : {H, V})
                cases.push_back({0, 127, 0, r.center, r.sens, false, positions[i], k, r.values[i]});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(SevenBitGrid, AxisTable, ::testing::ValuesIn(sevenBitGrid()));

// The 14-bit slider B 0 T 16383 with template E0 L H.
std::vector<AxisCase> fourteenBitRows() {
    const uint16_t positions[] = {0, 16384, 32768, 49152, 65535};
    struct Row {
        int center;
        int16_t values[5];
    };
    const Row rows[] = {{5, {0, 4100, 8190, 12280, 16380}}, {10, {0, 8195, 16380, 16382, 16382}}};
    std::vector<AxisCase> cases;
    for (const Row& r : rows)
        for (int i = 0; i < 5; ++i)
            for (AxisKind k : {H, V})
                cases.push_back({0, 16383, 2, r.center, 10, false, positions[i], k, r.values[i]});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(FourteenBitRows, AxisTable, ::testing::ValuesIn(fourteenBitRows()));

INSTANTIATE_TEST_SUITE_P(
    Special, AxisTable,
    ::testing::Values(
        // Reverse turns the travel around.
        AxisCase{0, 127, 0, 5, 10, true, 0, H, 120}, AxisCase{0, 127, 0, 5, 10, true, 65535, V, 0},
        // Bottom enters only through Half: B 64 T 127 runs from 0 to 62.
        AxisCase{64, 127, 0, 5, 10, false, 0, H, 0},
        AxisCase{64, 127, 0, 5, 10, false, 65535, H, 62},
        AxisCase{64, 127, 0, 10, 10, false, 32768, V, 62},
        // Top below Bottom: max is negative. A value that is not negative becomes max on
        // both axes; a negative one becomes max horizontally and 0 vertically.
        AxisCase{127, 0, 0, 5, 10, false, 0, H, -126},
        AxisCase{127, 0, 0, 5, 10, false, 0, V, -126},
        AxisCase{127, 0, 0, 10, 0, false, 0, H, -126}, AxisCase{127, 0, 0, 10, 0, false, 0, V, 0},
        // Top - Bottom beyond 16 bits wraps to a negative span.
        AxisCase{-20000, 20000, 2, 5, 10, false, 0, H, -25536},
        AxisCase{-20000, 20000, 2, 5, 10, false, 0, V, 0},
        AxisCase{-20000, 20000, 2, 5, 10, false, 65535, H, -25536},
        AxisCase{-20000, 20000, 2, 5, 10, false, 65535, V, -25536},
        // The scaled sum wraps past 32767 to a negative value.
        AxisCase{32000, 0, 2, 0, 10, false, 65535, H, -32000},
        AxisCase{32000, 0, 2, 0, 10, false, 65535, V, 0}));

class MoveEvent : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        Globals.AxisX = makeAssignment(makeDef(0, 127, {0xB0, 0x01, 0}, 2), 0);
        Globals.AxisY = makeAssignment(makeDef(0, 127, {0xB0, 0x07, 0}, 2), 1);
    }
    RecordingOutput out;
};

TEST_F(MoveEvent, HorizontalFromTheLowWordThenVertical) {
    const MoveResult r = translateMove(Globals, &out, moveParam(65535, 16384));
    EXPECT_EQ(r.x, std::optional<int16_t>(57));
    EXPECT_EQ(r.y, std::optional<int16_t>(-33));
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 0x01, 120}, {0xB1, 0x07, 30}}));
    EXPECT_EQ(Globals.LastX, 120);
    EXPECT_EQ(Globals.LastY, 30);
}

TEST_F(MoveEvent, EqualValuesSendOnce) {
    translateMove(Globals, &out, moveParam(32767, 49152));
    // Another position with the same values on both axes, then the same event again.
    const MoveResult again = translateMove(Globals, &out, moveParam(32768, 49152));
    translateMove(Globals, &out, moveParam(32768, 49152));
    EXPECT_FALSE(again.x);
    EXPECT_FALSE(again.y);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 0x01, 60}, {0xB1, 0x07, 90}}));
}

TEST_F(MoveEvent, PausedAxisSendsNothingAndKeepsItsLastValue) {
    Globals.AxisX.Stop = true;
    Globals.LastX = 5;
    const MoveResult r = translateMove(Globals, &out, moveParam(65535, 65535));
    EXPECT_FALSE(r.x);
    EXPECT_EQ(r.y, std::optional<int16_t>(57));
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB1, 0x07, 120}}));
    EXPECT_EQ(Globals.LastX, 5);
    EXPECT_EQ(Globals.AxisX.Def.Msg[2], 0);
}

TEST_F(MoveEvent, WithoutOutputNothingChanges) {
    const KorvaneGlobals before = Globals;
    const MoveResult r = translateMove(Globals, nullptr, moveParam(65535, 0));
    EXPECT_FALSE(r.x);
    EXPECT_FALSE(r.y);
    EXPECT_EQ(Globals.LastX, before.LastX);
    EXPECT_EQ(Globals.LastY, before.LastY);
    EXPECT_EQ(0, std::memcmp(&Globals.AxisX, &before.AxisX, sizeof(TAssignment)));
    EXPECT_EQ(0, std::memcmp(&Globals.AxisY, &before.AxisY, sizeof(TAssignment)));
}

TEST_F(MoveEvent, HalfZeroSendsNothingWhileTheLastValueIsZero) {
    // A definition without B and T: the only value is 0, which LastX holds from the start.
    Globals.AxisX = makeAssignment(makeDef(0, 0, {0xB0, 0x01, 0}, 2));
    Globals.AxisY.Stop = true;
    for (uint16_t p : {0, 16384, 32768, 65535}) {
        EXPECT_FALSE(translateMove(Globals, &out, moveParam(p, 0)).x) << p;
    }
    EXPECT_TRUE(out.bytes().empty());

    // Once the last value is something else, the axis sends its single value 0 once.
    out.clear();
    Globals.LastX = 7;
    EXPECT_EQ(translateMove(Globals, &out, moveParam(40000, 0)).x, std::optional<int16_t>(0));
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 0x01, 0}}));
}

TEST_F(MoveEvent, LastValueSurvivesAnotherDefinition) {
    translateMove(Globals, &out, moveParam(32768, 0));
    const int16_t lastX = Globals.LastX;
    Globals.AxisX = makeAssignment(makeDef(0, 127, {0xB0, 0x0A, 0}, 2));
    out.clear();
    translateMove(Globals, &out, moveParam(32768, 0));
    EXPECT_EQ(Globals.LastX, lastX);
    EXPECT_TRUE(out.bytes().empty());
}

TEST(AxisTemplateWrite, PositionsDecideWhereTheValueGoes) {
    RecordingOutput out;
    int16_t last = -1;

    // Without L the value replaces the status byte.
    TAssignment noL = makeAssignment(makeDef(0, 127, {0xB0, 0x01}));
    mapAxis(noL, last, 32768, AxisKind::Horizontal, out);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{60, 0x01, 0}}));

    // Positions outside the template are not written; the template goes out as it is.
    out.clear();
    last = -1;
    TAssignment outside = makeAssignment(makeDef(0, 16383, {0xE0, 0x11, 0x22}, 200, 255));
    mapAxis(outside, last, 65535, AxisKind::Vertical, out);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xE0, 0x11, 0x22}}));
    EXPECT_EQ(last, 16380);

    // The last template byte is a valid place for the value.
    out.clear();
    last = -1;
    TControllerDef d = makeDef(0, 127, {}, 23);
    d.Count = 24;
    d.Msg[21] = 0xB0;
    d.Msg[22] = 0x05;
    TAssignment end = makeAssignment(d);
    mapAxis(end, last, 65535, AxisKind::Horizontal, out);
    ASSERT_FALSE(out.bytes().empty());
    EXPECT_EQ(out.bytes().back(), (Bytes{0xB0, 0x05, 120}));
}

TEST(AxisTemplateWrite, SameDefinitionOnBothAxesStaysIndependent) {
    resetGlobals();
    KorvaneGlobals& g = Globals;
    g.Sliders[0] = makeDef(0, 127, {0xB0, 0x01, 0}, 2);
    g.SliderCount = 1;
    selectDefinition(g.Sliders, g.SliderCount, 0, g.AxisX.Def);
    selectDefinition(g.Sliders, g.SliderCount, 0, g.AxisY.Def);
    g.AxisX.Center = g.AxisY.Center = 5;
    g.AxisX.Sens = g.AxisY.Sens = 10;
    g.AxisY.Stop = true;
    RecordingOutput out;
    translateMove(g, &out, moveParam(65535, 0));
    EXPECT_EQ(g.AxisX.Def.Msg[2], 120);
    EXPECT_EQ(g.AxisY.Def.Msg[2], 0);
    EXPECT_EQ(g.Sliders[0].Msg[2], 0);
}

} // namespace
