// SPDX-License-Identifier: GPL-3.0-or-later
// Dead zones: every position inside sends exactly the centre (a trigger its rest value), and the
// mapping goes on from the edge without a jump, in both mappings, for 7 and 14 bits.
#include "core/extra_inputs.h"
#include "core/translation.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

struct ZoneCase {
    int bottom, top;
    bool fourteen; // E0 L H, else B0 01 L
    AxisMapping mapping;
    AxisDeadZone zone;
    bool reverse;
    uint16_t position;
    int16_t value;
};

std::ostream& operator<<(std::ostream& os, const ZoneCase& c) {
    return os << "B " << c.bottom << " T " << c.top << (c.fourteen ? " 14-bit " : " 7-bit ")
              << (c.mapping == AxisMapping::Fine ? "fine" : "classic") << " zone "
              << int(c.zone.Percent) << (c.zone.Trigger ? "% trigger" : "% stick")
              << (c.reverse ? " reversed" : "") << " position " << c.position << " -> " << c.value;
}

TAssignment zoneAssignment(int bottom, int top, bool fourteen, bool reverse = false) {
    TAssignment a = makeAssignment(fourteen ? makeDef(bottom, top, {0xE0, 0, 0}, 1, 2)
                                            : makeDef(bottom, top, {0xB0, 0x01, 0}, 2));
    a.Reverse = reverse;
    return a;
}

constexpr AxisMapping Classic = AxisMapping::Classic;
constexpr AxisMapping Fine = AxisMapping::Fine;
constexpr AxisDeadZone Stick10{10, false};
constexpr AxisDeadZone Trigger10{10, true};

// A stick's zone of 10 % covers 29492 to 36043 (3276 positions either side of the middle); a
// trigger's covers 0 to 6552 (a tenth of its travel from rest).
class ZoneTable : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneTable, SendsTheCentreInsideAndItsNeighboursAtTheEdge) {
    const ZoneCase& c = GetParam();
    const TAssignment a = zoneAssignment(c.bottom, c.top, c.fourteen, c.reverse);
    EXPECT_EQ(axisValue(a, c.position, AxisKind::Horizontal, c.mapping, c.zone), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZoneTable,
    ::testing::Values(
        // A pitch bend: 8192 inside (the classic middle would be 8190), both mappings.
        ZoneCase{0, 16383, true, Fine, Stick10, false, 29492, 8192},
        ZoneCase{0, 16383, true, Fine, Stick10, false, 32767, 8192},
        ZoneCase{0, 16383, true, Fine, Stick10, false, 36043, 8192},
        ZoneCase{0, 16383, true, Fine, Stick10, false, 29491, 8191}, // just below: the next value
        ZoneCase{0, 16383, true, Fine, Stick10, false, 36044, 8192}, // just above: goes on from it
        ZoneCase{0, 16383, true, Fine, Stick10, false, 0, 0},        // the ends stay the ends
        ZoneCase{0, 16383, true, Fine, Stick10, false, 65535, 16383},
        ZoneCase{0, 16383, true, Classic, Stick10, false, 32768, 8192},
        ZoneCase{0, 16383, true, Classic, Stick10, false, 29492, 8192},
        ZoneCase{0, 16383, true, Classic, Stick10, false, 29491, 8190}, // the classic middle step
        ZoneCase{0, 16383, true, Classic, Stick10, false, 36044, 8192}, // never back below it
        ZoneCase{0, 16383, true, Classic, Stick10, false, 0, 0},
        ZoneCase{0, 16383, true, Classic, Stick10, false, 65535, 16380},
        // Reversed: the same zone, the sides swapped.
        ZoneCase{0, 16383, true, Fine, Stick10, true, 32767, 8192},
        ZoneCase{0, 16383, true, Fine, Stick10, true, 29491, 8192},
        ZoneCase{0, 16383, true, Fine, Stick10, true, 36044, 8191},
        ZoneCase{0, 16383, true, Fine, Stick10, true, 0, 16383},
        // 7 bits: 64 inside, in both mappings.
        ZoneCase{0, 127, false, Fine, Stick10, false, 33000, 64},
        ZoneCase{0, 127, false, Fine, Stick10, false, 29491, 63},
        ZoneCase{0, 127, false, Fine, Stick10, false, 36044, 64},
        ZoneCase{0, 127, false, Fine, Stick10, false, 65535, 127},
        ZoneCase{0, 127, false, Classic, Stick10, false, 30000, 64},
        ZoneCase{0, 127, false, Classic, Stick10, false, 29491, 60},
        ZoneCase{0, 127, false, Classic, Stick10, false, 36044, 64},
        ZoneCase{0, 127, false, Classic, Stick10, false, 65535, 120},
        // Bottom counts in the fine range, the classic one starts at 0: the middle of each.
        ZoneCase{64, 127, false, Fine, Stick10, false, 32768, 96},
        ZoneCase{64, 127, false, Classic, Stick10, false, 32768, 32},
        // A trigger rests at 0: its zone sends the value at rest, and so does the edge.
        ZoneCase{0, 127, false, Fine, Trigger10, false, 0, 0},
        ZoneCase{0, 127, false, Fine, Trigger10, false, 6552, 0},
        ZoneCase{0, 127, false, Fine, Trigger10, false, 6553, 0},
        ZoneCase{0, 127, false, Fine, Trigger10, false, 65535, 127},
        ZoneCase{0, 16383, true, Classic, Trigger10, true, 3000, 16380},
        ZoneCase{0, 16383, true, Classic, Trigger10, true, 65535, 0}));

TEST(DeadZoneSpan, WidthIsAShareOfTheWayFromRestToAnEnd) {
    EXPECT_FALSE(deadZoneSpan({0, false}));
    EXPECT_FALSE(deadZoneSpan({0, true}));
    const auto stick = deadZoneSpan(Stick10);
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->first, 29492);
    EXPECT_EQ(stick->last, 36043);
    const auto trigger = deadZoneSpan(Trigger10);
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->first, 0);
    EXPECT_EQ(trigger->last, 6552);
    // Past 99 % a record holds what the loader would not give: taken as 99 %.
    const auto wide = deadZoneSpan({200, false});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->first, 32768 - 32440);
    EXPECT_EQ(wide->last, 32767 + 32440);
}

// Every setting swept over the whole travel: inside exactly the centre (or the rest value),
// outside rising (falling when reversed) to the same ends as without a zone, and the step across
// the edge no bigger than the largest step the mapping takes beyond it.
TEST(DeadZoneSweep, NoJumpAtTheEdgeAndTheEndsKept) {
    for (const AxisMapping mapping : {Classic, Fine})
        for (const bool fourteen : {false, true})
            for (const bool reverse : {false, true})
                for (const bool trigger : {false, true})
                    for (const uint8_t percent : {1, 5, 10, 50, 99}) {
                        const AxisDeadZone zone{percent, trigger};
                        const TAssignment a =
                            zoneAssignment(0, fourteen ? 16383 : 127, fourteen, reverse);
                        SCOPED_TRACE(testing::Message()
                                     << (mapping == Fine ? "fine " : "classic ")
                                     << (fourteen ? "14-bit " : "7-bit ") << (reverse ? "rev " : "")
                                     << (trigger ? "trigger " : "stick ") << int(percent) << "%");
                        const auto value = [&](int p) {
                            return axisValue(a, static_cast<uint16_t>(p), AxisKind::Horizontal,
                                             mapping, zone);
                        };
                        const auto plain = [&](int p) {
                            return axisValue(a, static_cast<uint16_t>(p), AxisKind::Horizontal,
                                             mapping);
                        };
                        const PositionSpan span = *deadZoneSpan(zone);
                        const int16_t inside =
                            trigger ? plain(0) : axisCentreValue(a, AxisKind::Horizontal, mapping);
                        for (int p = span.first; p <= span.last; ++p)
                            ASSERT_EQ(value(p), inside) << "position " << p;
                        EXPECT_EQ(value(0), plain(0));
                        EXPECT_EQ(value(65535), plain(65535));
                        const int direction = reverse ? -1 : 1;
                        int largest = 0;
                        for (int p = 1; p <= 65535; ++p) {
                            const int step = direction * (value(p) - value(p - 1));
                            ASSERT_GE(step, 0) << "turns back at " << p;
                            if (p < span.first || p > span.last + 1)
                                largest = std::max(largest, step);
                        }
                        if (span.first > 0) {
                            EXPECT_LE(std::abs(value(span.first - 1) - inside), largest);
                        }
                        EXPECT_LE(std::abs(value(span.last + 1) - inside), largest);
                    }
}

TEST(DeadZoneSweep, ZeroIsTheMappingAsItWas) {
    for (const AxisMapping mapping : {Classic, Fine})
        for (const bool trigger : {false, true}) {
            const TAssignment a = zoneAssignment(0, 16383, true);
            for (int p = 0; p <= 65535; ++p) {
                const auto pos = static_cast<uint16_t>(p);
                ASSERT_EQ(axisValue(a, pos, AxisKind::Vertical, mapping, {0, trigger}),
                          mapping == Classic ? classicAxisValue(a, pos, AxisKind::Vertical)
                                             : fineAxisValue(a, pos))
                    << p;
            }
        }
}

// Through the movement event and the further axes: a stick resting off its middle sends the
// centre once and nothing more while it stays inside.
TEST(DeadZoneEvents, ARestingStickSendsTheCentreOnce) {
    KorvaneGlobals g;
    g.AxisX = zoneAssignment(0, 16383, true);
    g.AxisY = zoneAssignment(0, 127, false);
    g.ZoneX = {8, false};
    g.ZoneY = {8, false};
    g.Extra.ensure(axisInput(4));
    ExtraAxis& trigger = *g.Extra.axis(4);
    trigger.A = zoneAssignment(0, 127, false);
    trigger.Zone = {5, true};
    for (const AxisMapping mapping : {Classic, Fine}) {
        SCOPED_TRACE(mapping == Fine ? "fine" : "classic");
        g.Mapping = mapping;
        g.LastX = g.LastY = trigger.Last = 0;
        RecordingOutput out;
        for (const uint16_t p : {33100, 32300, 31000, 34000}) {
            translateMove(g, &out, uint32_t{p} | uint32_t{p} << 16);
            const AxisPosition rest[] = {{4, static_cast<uint16_t>(p - 31000)}};
            translateExtraAxes(g, &out, rest);
        }
        // 8192 = E0 00 40, 64 = B0 01 40; the trigger at rest sent 0, which it had already.
        EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xE0, 0x00, 0x40}, {0xB0, 0x01, 0x40}}));
    }
}

} // namespace
