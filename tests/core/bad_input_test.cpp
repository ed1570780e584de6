// SPDX-License-Identifier: GPL-3.0-or-later
// Any template content and any Count, LowPos and HighPos: nothing is read or written outside
// the record, and every event returns.
#include "core/translation.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fields after the template that a stray write would change.
void expectTailUntouched(const TAssignment& a, const char* what, int low, int high, int count) {
    EXPECT_EQ(a.Channel, 0x01) << what << " L " << low << " H " << high << " Count " << count;
    EXPECT_EQ(a.Sens, 10) << what;
    EXPECT_EQ(a.Center, 5) << what;
    EXPECT_EQ(a.ControllerID, 0xA5) << what;
}

TEST(BadInput, AnyPositionsAndCountStayInsideTheRecord) {
    for (int count : {0, 1, 23, 24, 25, 200, 255}) {
        for (int low = 0; low < 256; low += 3) {
            for (int high : {0, 1, 23, 24, 100, 255}) {
                // On the heap, so that a write past the record lands in a sanitizer red zone.
                auto a = std::make_unique<TAssignment>();
                for (int i = 0; i < kMsgSize; ++i)
                    a->Def.Msg[i] = static_cast<uint8_t>(0xC0 + i);
                a->Def.Count = static_cast<uint8_t>(count);
                a->Def.LowPos = static_cast<uint8_t>(low);
                a->Def.HighPos = static_cast<uint8_t>(high);
                a->Def.Top = 32767;
                a->Def.Bottom = -32768;
                a->Def.Half = static_cast<int16_t>(count * 100 - 12000);
                a->Channel = 0x01;
                a->Sens = 10;
                a->Center = 5;
                a->ControllerID = 0xA5;

                RecordingOutput out;
                int16_t last = -1;
                mapAxis(*a, last, static_cast<uint16_t>(low * 257), AxisKind::Vertical, out);
                expectTailUntouched(*a, "axis", low, high, count);
                // A message needs at least two template bytes, all inside the 24.
                EXPECT_LE(out.accepted.size(), 12u);

                KorvaneGlobals& g = Globals;
                g.Btn1 = *a;
                out.clear();
                translateButtons(g, &out, JOY_BUTTON1CHG, ButtonEdge::Press);
                translateButtons(g, &out, JOY_BUTTON1CHG, ButtonEdge::Release);
                expectTailUntouched(g.Btn1, "button", low, high, count);
                EXPECT_LE(out.accepted.size(), 24u);
            }
        }
    }
    resetGlobals();
}

} // namespace
