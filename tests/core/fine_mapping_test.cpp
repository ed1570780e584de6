// SPDX-License-Identifier: GPL-3.0-or-later
// The fine mapping: every value of the definition's range, rising with the stick, with the
// classic meaning of reverse, centre and range; and the classic mapping left as it was.
#include "core/translation.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

struct FineCase {
    int bottom, top;
    bool fourteen; // 14-bit template E0 L H, else 7-bit B0 01 L
    int center, sens;
    bool reverse;
    uint16_t position;
    int16_t value;
};

std::ostream& operator<<(std::ostream& os, const FineCase& c) {
    return os << "B " << c.bottom << " T " << c.top << (c.fourteen ? " 14-bit" : " 7-bit")
              << " centre " << c.center << " range " << c.sens << (c.reverse ? " reversed" : "")
              << " position " << c.position << " -> " << c.value;
}

TAssignment fineAssignment(int bottom, int top, bool fourteen, int center = 5, int sens = 10,
                           bool reverse = false) {
    TAssignment a = makeAssignment(fourteen ? makeDef(bottom, top, {0xE0, 0, 0}, 1, 2)
                                            : makeDef(bottom, top, {0xB0, 0x01, 0}, 2),
                                   0, center, sens);
    a.Reverse = reverse;
    return a;
}

class FineTable : public ::testing::TestWithParam<FineCase> {};

TEST_P(FineTable, MapsThePosition) {
    const FineCase& c = GetParam();
    const TAssignment a = fineAssignment(c.bottom, c.top, c.fourteen, c.center, c.sens, c.reverse);
    EXPECT_EQ(fineAxisValue(a, c.position), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FineTable,
    ::testing::Values(
        // Default settings: the whole range over the whole travel, the middle in the middle.
        FineCase{0, 127, false, 5, 10, false, 0, 0},
        FineCase{0, 127, false, 5, 10, false, 65535, 127},
        FineCase{0, 127, false, 5, 10, false, 32767, 63},
        FineCase{0, 127, false, 5, 10, false, 32768, 64},
        FineCase{0, 16383, true, 5, 10, false, 0, 0},
        FineCase{0, 16383, true, 5, 10, false, 65535, 16383},
        FineCase{0, 16383, true, 5, 10, false, 32768, 8192},
        // Reverse turns the travel around.
        FineCase{0, 127, false, 5, 10, true, 0, 127},
        FineCase{0, 127, false, 5, 10, true, 65535, 0},
        // Centre 0 moves the output down (low half at Bottom), centre 10 up; range 0 holds the
        // middle, range 5 narrows the swing to the middle half.
        FineCase{0, 127, false, 0, 10, false, 32768, 0},
        FineCase{0, 127, false, 0, 10, false, 65535, 127},
        FineCase{0, 127, false, 10, 10, false, 0, 0},
        FineCase{0, 127, false, 10, 10, false, 32768, 127},
        FineCase{0, 127, false, 5, 0, false, 0, 64},
        FineCase{0, 127, false, 5, 0, false, 65535, 64},
        FineCase{0, 127, false, 5, 5, false, 0, 32},
        FineCase{0, 127, false, 5, 5, false, 65535, 95},
        // Bottom counts: B 64 T 127 runs from 64 to 127.
        FineCase{64, 127, false, 5, 10, false, 0, 64},
        FineCase{64, 127, false, 5, 10, false, 65535, 127},
        // Top below Bottom runs downward.
        FineCase{127, 0, false, 5, 10, false, 0, 127},
        FineCase{127, 0, false, 5, 10, false, 65535, 0},
        // What the controller cannot carry is cut off: 7 bits, 14 bits, nothing below 0.
        FineCase{0, 255, false, 5, 10, false, 65535, 127},
        FineCase{-100, 127, false, 5, 10, false, 0, 0},
        FineCase{0, 32000, true, 5, 10, false, 65535, 16383},
        // No B and no T: the single value 0.
        FineCase{0, 0, false, 5, 10, false, 65535, 0},
        // A centre beyond 10 from the profile still stays in the range.
        FineCase{0, 127, false, 20, 10, false, 32768, 127}));

// A slow sweep over the stick's travel sends every value once, in order, 7-bit and 14-bit.
TEST(FineSweep, SendsEveryValueInOrder) {
    for (const bool fourteen : {false, true}) {
        const int top = fourteen ? 16383 : 127;
        TAssignment a = fineAssignment(0, top, fourteen);
        int16_t last = -1;
        RecordingOutput out;
        std::vector<int> sent;
        for (int p = 0; p <= 65535; ++p) {
            if (mapAxis(a, last, static_cast<uint16_t>(p), AxisKind::Horizontal, out,
                        AxisMapping::Fine))
                sent.push_back(last);
        }
        ASSERT_EQ(sent.size(), static_cast<size_t>(top + 1)) << (fourteen ? "14-bit" : "7-bit");
        for (int v = 0; v <= top; ++v)
            ASSERT_EQ(sent[static_cast<size_t>(v)], v) << (fourteen ? "14-bit" : "7-bit");
        const Bytes lastBytes = out.bytes().back();
        if (fourteen)
            EXPECT_EQ(lastBytes, (Bytes{0xE0, 0x7F, 0x7F}));
        else
            EXPECT_EQ(lastBytes, (Bytes{0xB0, 0x01, 0x7F}));
    }
}

// Over every centre and range setting, both directions: rising (falling when reversed), always
// inside the range.
TEST(FineSweep, MonotonicAndInsideTheRangeForEverySetting) {
    for (int center = 0; center <= 10; ++center)
        for (int sens = 0; sens <= 10; ++sens)
            for (const bool reverse : {false, true}) {
                const TAssignment a = fineAssignment(10, 100, false, center, sens, reverse);
                int previous = fineAxisValue(a, 0);
                for (int p = 0; p <= 65535; p += 7) {
                    const int v = fineAxisValue(a, static_cast<uint16_t>(p));
                    ASSERT_GE(v, 10);
                    ASSERT_LE(v, 100);
                    if (reverse)
                        ASSERT_LE(v, previous) << center << " " << sens << " " << p;
                    else
                        ASSERT_GE(v, previous) << center << " " << sens << " " << p;
                    previous = v;
                }
            }
}

TEST(FineMapping, ShowsTheValueFromTheRangesMiddle) {
    TAssignment a = fineAssignment(0, 127, false);
    int16_t last = -1;
    RecordingOutput out;
    EXPECT_EQ(mapAxis(a, last, 0, AxisKind::Vertical, out, AxisMapping::Fine),
              std::optional<int16_t>(-63));
    EXPECT_EQ(mapAxis(a, last, 65535, AxisKind::Vertical, out, AxisMapping::Fine),
              std::optional<int16_t>(64));
}

// The move event takes the mapping from the globals, for both axes; absent, it is classic and
// gives the old stepped values.
TEST(MappingChoice, MoveEventUsesTheChosenMapping) {
    const uint16_t positions[] = {0, 16384, 32767, 32768, 49152, 65535};
    const int16_t classic[] = {0, 30, 60, 60, 90, 120};
    const int16_t fine[] = {0, 32, 63, 64, 95, 127};
    for (const AxisMapping mapping : {AxisMapping::Classic, AxisMapping::Fine}) {
        resetGlobals();
        EXPECT_EQ(Globals.Mapping, AxisMapping::Classic);
        Globals.Mapping = mapping;
        Globals.AxisX = makeAssignment(makeDef(0, 127, {0xB0, 0x01, 0}, 2));
        Globals.AxisY = makeAssignment(makeDef(0, 127, {0xB0, 0x02, 0}, 2), 1);
        Globals.LastX = Globals.LastY = -1;
        RecordingOutput out;
        for (int i = 0; i < 6; ++i) {
            out.clear();
            translateMove(Globals, &out, uint32_t{positions[i]} << 16 | positions[i]);
            const uint8_t v =
                static_cast<uint8_t>(mapping == AxisMapping::Classic ? classic[i] : fine[i]);
            if (i == 3 && mapping == AxisMapping::Classic) {
                EXPECT_TRUE(out.bytes().empty()); // 32768 gives 60 again
                continue;
            }
            EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 0x01, v}, {0xB1, 0x02, v}}))
                << (mapping == AxisMapping::Classic ? "classic " : "fine ") << positions[i];
        }
    }
}

} // namespace
