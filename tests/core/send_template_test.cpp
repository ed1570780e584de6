// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting templates into short messages, and what happens when the output refuses them.
#include "core/translation.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A definition's bytes are cut into short messages, which go to a recording output whose contents
// are compared with the expected list. The parameterised cases cover the cutting: message lengths,
// the channel put into the status byte, and counts that do not fit the bytes. The SendRetry tests
// then make the output refuse, and check how often a message is tried, when it is given up as
// dropped, and that the next one still follows.
TEST(PackShortMessage, StatusThenDataBytesTopByteZero) {
    // The status goes in the low byte and the data bytes above it: 0x90 + (0x3C << 8) + (0x64 <<
    // 16) = 0x643C90.
    EXPECT_EQ(packShortMessage(0x90, 0x3C, 0x64), 0x00643C90u);
    EXPECT_EQ(packShortMessage(0xFF, 0xFF, 0xFF), 0x00FFFFFFu);
}

struct TemplateCase {
    std::string name;
    TControllerDef def;
    int channel;
    std::vector<Bytes> sent;
};

// GoogleTest uses this operator to print the parameter, so a failure shows the case's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const TemplateCase& c) {
    return os << c.name;
}

class TemplateTable : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateTable, SendsTheMessagesInOrder) {
    const TemplateCase& c = GetParam();
    const TAssignment a = makeAssignment(c.def, c.channel);
    RecordingOutput out;
    SendTemplate(a, out);
    EXPECT_EQ(out.bytes(), c.sent);
    // An output that accepts at the first attempt must not be told of a drop.
    EXPECT_TRUE(out.dropped.empty());
}

// A template whose Count runs past the end of Msg: every byte set, and the channel after Msg
// is not 0, so a read past the template would show up in the messages.
TControllerDef fullTemplate() {
    TControllerDef d{};
    // Seven three-byte messages fill bytes 0 to 20. The first data byte is the message's own
    // offset, which shows in the output where each cut was made.
    for (int i = 0; i < 21; i += 3) {
        d.Msg[i] = 0xA0;
        d.Msg[i + 1] = static_cast<uint8_t>(i);
        d.Msg[i + 2] = 0x55;
    }
    d.Msg[21] = 0xC0; // one data byte
    d.Msg[22] = 0x05;
    d.Msg[23] = 0xB0; // its data bytes would lie past the template
    // 255 is far more than the 24 bytes set above, so the sender has to stop at the end of Msg by
    // itself.
    d.Count = 255;
    d.LowPos = 255;
    d.HighPos = 255;
    return d;
}

// Nine messages on channel 1: seven from bytes 0 to 20, the program change from 21 and 22, and the
// B0 at 23, whose two data bytes lie outside the template and are expected as 0.
std::vector<Bytes> fullTemplateMessages() {
    std::vector<Bytes> r;
    for (int i = 0; i < 21; i += 3)
        r.push_back({0xA1, static_cast<uint8_t>(i), 0x55});
    r.push_back({0xC1, 0x05, 0x00});
    r.push_back({0xB1, 0x00, 0x00});
    return r;
}

// The last argument turns each case's name into its test name, so names must be unique and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateTable,
    ::testing::Values(
        TemplateCase{"ControlChangeOnChannel3",
                     makeDef(0, 127, {0xB0, 0x01, 64}, 2),
                     3,
                     {{0xB3, 0x01, 0x40}}},
        TemplateCase{
            "ProgramChangeHasOneDataByte", makeDef(0, 0, {0xC0, 0x05}), 0, {{0xC0, 0x05, 0x00}}},
        TemplateCase{"ProgramChangeThenControlChange",
                     makeDef(0, 127, {0xC0, 0x05, 0xB0, 0x07, 0x22}, 4),
                     0,
                     {{0xC0, 0x05, 0x00}, {0xB0, 0x07, 0x22}}},
        TemplateCase{"ChannelPressureOnChannel9",
                     makeDef(0, 0, {0xD0, 0x33, 0x90, 1, 2}),
                     9,
                     {{0xD9, 0x33, 0x00}, {0x99, 1, 2}}},
        TemplateCase{"NoteOnThenNoteOff",
                     makeDef(0, 127, {0x90, 0x3C, 0x50, 0x80, 0x3C, 0}, 2),
                     0,
                     {{0x90, 0x3C, 0x50}, {0x80, 0x3C, 0x00}}},
        TemplateCase{
            "PitchBend8192", makeDef(0, 16383, {0xE0, 0x00, 0x40}, 1, 2), 0, {{0xE0, 0x00, 0x40}}},
        TemplateCase{"CountZeroSendsNothing", TControllerDef{}, 5, {}},
        // Only the exact bytes C0 and D0 have one data byte.
        TemplateCase{
            "C3IsTwoDataBytes", makeDef(0, 0, {0xC3, 0x05, 0x06}), 0, {{0xC3, 0x05, 0x06}}},
        TemplateCase{"ByteBelow80IsTwoDataBytes",
                     makeDef(0, 0, {0x05, 0x06, 0x07}),
                     2,
                     {{0x07, 0x06, 0x07}}},
        // Data bytes go out as they stand, not masked to 7 bits.
        TemplateCase{
            "DataBytesUnmasked", makeDef(0, 0, {0x90, 0xFF, 0x80}), 0, {{0x90, 0xFF, 0x80}}},
        // A Count off the message boundary takes the missing byte from after Count.
        TemplateCase{"CountOffBoundary", makeDef(0, 0, {0xB0, 0x07}), 0, {{0xB0, 0x07, 0x00}}},
        TemplateCase{"CountBeyondTheTemplate", fullTemplate(), 1, fullTemplateMessages()}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

TEST(SendRetry, RefusedMessageIsResubmittedBeforeTheNext) {
    RecordingOutput out;
    out.refuseNext = 3;
    SendTemplate(makeAssignment(makeDef(0, 0, {0xC0, 0x05, 0xB0, 0x07, 0x10})), out);
    // Three refusals and one acceptance for the program change, then one call for the control
    // change: 3 + 1 + 1 = 5. The order of the bytes below shows that the second message waited for
    // the first.
    EXPECT_EQ(out.calls, 5);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xC0, 0x05, 0}, {0xB0, 0x07, 0x10}}));
    EXPECT_TRUE(out.dropped.empty());
}

TEST(SendRetry, AttemptBoundDropsTheMessageAndGoesOn) {
    RecordingOutput out;
    out.refuseForever = true;
    // Ten seconds is far longer than five attempts need, so the attempt count is what ends the
    // retries.
    const RetryBound bound{5, std::chrono::seconds(10)};
    SendTemplate(makeAssignment(makeDef(0, 0, {0xC0, 0x05, 0xB0, 0x07, 0x10})), out, bound);
    // The bound applies to each message separately: 2 messages x 5 attempts. Giving up on the
    // first does not keep the second from being tried.
    EXPECT_EQ(out.calls, 10);
    EXPECT_EQ(out.dropped, (std::vector<ShortMessage>{0x05C0, 0x1007B0}));
}

TEST(SendRetry, TimeBoundEndsAPermanentRefusal) {
    RecordingOutput out;
    out.refuseForever = true;
    // The reverse of the test above: the attempt limit is out of reach in 500 microseconds, so the
    // time has to end the loop.
    const RetryBound bound{1 << 30, std::chrono::microseconds(500)};
    EXPECT_FALSE(sendShortWithRetry(out, 0x7F01B0, bound));
    EXPECT_EQ(out.dropped, (std::vector<ShortMessage>{0x7F01B0}));
    // Fewer calls than the attempt limit shows that it was the time bound that stopped the
    // retries.
    EXPECT_LT(out.calls, 1 << 30);
}

// No numbers of the default bound are checked, just that it is finite: without one this test would
// hang.
TEST(SendRetry, DefaultBoundReturnsOnAPermanentRefusal) {
    RecordingOutput out;
    out.refuseForever = true;
    EXPECT_FALSE(sendShortWithRetry(out, 0x90));
    EXPECT_EQ(out.dropped.size(), 1u);
}

TEST(SendRetry, AcceptedAtOnceIsOneCall) {
    RecordingOutput out;
    EXPECT_TRUE(sendShortWithRetry(out, 0x90));
    EXPECT_EQ(out.calls, 1);
}

} // namespace
