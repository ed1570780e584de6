// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/definition_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expected {
    const char* line;
    DefinitionKind kind;
    const char* name;
    int16_t bottom, top, half;
    int count, lowPos, highPos;
    std::vector<int> msg; // the first `count` bytes; the rest must be 0
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << '"' << e.line << '"';
}

class DefinitionLine : public ::testing::TestWithParam<Expected> {};

TEST_P(DefinitionLine, ParsesAsWritten) {
    const Expected& e = GetParam();
    const ParsedDefinition p = parseDefinitionLine(e.line);
    ASSERT_EQ(p.kind, e.kind);
    if (e.kind == DefinitionKind::None) return;
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(+p.def.Bottom, e.bottom);
    EXPECT_EQ(+p.def.Top, e.top);
    EXPECT_EQ(+p.def.Half, e.half);
    EXPECT_EQ(p.def.Count, e.count);
    EXPECT_EQ(p.def.LowPos, e.lowPos);
    EXPECT_EQ(p.def.HighPos, e.highPos);
    for (int i = 0; i < kMsgSize; ++i) {
        const int want = i < static_cast<int>(e.msg.size()) ? e.msg[i] : 0;
        EXPECT_EQ(p.def.Msg[i], want) << "Msg[" << i << "]";
    }
}

constexpr auto S = DefinitionKind::Slider;
constexpr auto Bt = DefinitionKind::Button;
constexpr auto N = DefinitionKind::None;

INSTANTIATE_TEST_SUITE_P(
    Examples, DefinitionLine,
    ::testing::Values(
        Expected{"SLIDER Modulation B 0 T 127 176 1 L",
                 S,
                 "Modulation",
                 0,
                 127,
                 63,
                 3,
                 2,
                 0,
                 {0xB0, 0x01, 0x00}},
        Expected{"SLIDER Mod B 0 T 127 176 1 L", S, "Mod", 0, 127, 63, 3, 2, 0, {0xB0, 1, 0}},
        Expected{
            "SLIDER Bend B 0 T 16383 224 L H", S, "Bend", 0, 16383, 8191, 3, 1, 2, {0xE0, 0, 0}},
        Expected{"BUTTON Sustain B 0 T 127 176 64 L",
                 Bt,
                 "Sustain",
                 0,
                 127,
                 63,
                 3,
                 2,
                 0,
                 {0xB0, 0x40, 0}},
        Expected{"BUTTON Prog 192 5", Bt, "Prog", 0, 0, 0, 2, 0, 0, {0xC0, 0x05}},
        Expected{"BUTTON Note B 128 T 144 0 60 100",
                 Bt,
                 "Note",
                 128,
                 144,
                 8,
                 3,
                 0,
                 0,
                 {0x00, 0x3C, 0x64}},
        // Names cannot contain blanks: the second word is a template byte 0.
        Expected{"SLIDER Mod Wheel 176 1 L", S, "Mod", 0, 0, 0, 4, 3, 0, {0, 0xB0, 1, 0}},
        Expected{"slider Mod 176 1 L", N, "", 0, 0, 0, 0, 0, 0, {}},
        Expected{"Slider Mod 176 1 L", N, "", 0, 0, 0, 0, 0, 0, {}},
        Expected{"SLIDERS Mod 176 1 L", N, "", 0, 0, 0, 0, 0, 0, {}},
        Expected{"", N, "", 0, 0, 0, 0, 0, 0, {}},
        Expected{"; SLIDER Mod 176 1 L", N, "", 0, 0, 0, 0, 0, 0, {}},
        // A comma, and any delimiter but blank and '=', ends the line.
        Expected{"SLIDER Mod 176,1 L", S, "Mod", 0, 0, 0, 1, 0, 0, {0xB0}},
        Expected{"SLIDER Mod 176 1 L ;comment", S, "Mod", 0, 0, 0, 3, 2, 0, {0xB0, 1, 0}},
        Expected{"SLIDER Mod 176 1 L;comment 5 6", S, "Mod", 0, 0, 0, 3, 2, 0, {0xB0, 1, 0}},
        Expected{"SLIDER Mod 176 1 (L) 5", S, "Mod", 0, 0, 0, 2, 0, 0, {0xB0, 1}},
        // Equals signs are skipped like blanks.
        Expected{"SLIDER Mod B=0 T=127 176 1 L", S, "Mod", 0, 127, 63, 3, 2, 0, {0xB0, 1, 0}},
        // Low 8 bits of template numbers; what is not a number is 0.
        Expected{
            "BUTTON X 300 -1 7x +5 - + 256", Bt, "X", 0, 0, 0, 7, 0, 0, {44, 255, 0, 5, 0, 0, 0}},
        // Outside the 32-bit range counts as 0; inside it, the low bits are kept.
        Expected{"BUTTON X 2147483647 2147483648 -2147483648 -2147483649",
                 Bt,
                 "X",
                 0,
                 0,
                 0,
                 4,
                 0,
                 0,
                 {255, 0, 0, 0}},
        // Bottom and Top keep the low 16 bits; Half uses 16-bit signed arithmetic.
        Expected{"SLIDER W B 0 T 65537", S, "W", 0, 1, 0, 0, 0, 0, {}},
        Expected{"SLIDER W B -32768 T 32767", S, "W", -32768, 32767, 0, 0, 0, 0, {}},
        Expected{"SLIDER W B 10 T 3", S, "W", 10, 3, -3, 0, 0, 0, {}},
        Expected{"SLIDER W B 0 T -32767", S, "W", 0, -32767, -16383, 0, 0, 0, {}},
        // Only the first, upper-case, letter of L H B T counts.
        Expected{"SLIDER W Low 176 High Bot 5 Top 9", S, "W", 5, 9, 2, 3, 0, 2, {0, 0xB0, 0}},
        Expected{"SLIDER W l h b t", S, "W", 0, 0, 0, 4, 0, 0, {0, 0, 0, 0}},
        // A B or T at the end of the line reads the empty token: 0.
        Expected{"SLIDER W T 100 B", S, "W", 0, 100, 50, 0, 0, 0, {}},
        // An L before the status byte is accepted as written.
        Expected{"SLIDER W L 176 1", S, "W", 0, 0, 0, 3, 0, 0, {0, 0xB0, 1}},
        // Tabs and other control characters are part of a token, not delimiters.
        Expected{"SLIDER A\tB 176\t1 L", S, "A\tB", 0, 0, 0, 2, 1, 0, {0, 0}},
        Expected{"SLIDER", S, "", 0, 0, 0, 0, 0, 0, {}},
        Expected{
            "  BUTTON   Spaced   176   64   L  ", Bt, "Spaced", 0, 0, 0, 3, 2, 0, {0xB0, 64, 0}}));

TEST(NextToken, FollowsTheDelimiterRules) {
    LineBuffer b;
    b.load("  =A=b  c!d ");
    EXPECT_EQ(b.NextToken(), "A");
    EXPECT_EQ(b.NextToken(), "b");
    EXPECT_EQ(b.NextToken(), "c");
    // '!' is a delimiter that is not skipped: every later call returns the empty token.
    EXPECT_EQ(b.NextToken(), "");
    EXPECT_EQ(b.NextToken(), "");
    EXPECT_EQ(b.position, 9);

    for (char d : std::string(" !\"#$%&'()*,/:;<=>?")) {
        b.load((std::string("x") + d + "y").c_str());
        EXPECT_EQ(b.NextToken(), "x") << "delimiter " << d;
    }
    for (char c : std::string("+-.@[\\]^_`{|}~\t\x01\x7f\x80\xff")) {
        b.load((std::string("x") + c + "y").c_str());
        EXPECT_EQ(b.NextToken(), std::string("x") + c + "y") << "character " << int(c);
    }
}

TEST(LineBuffer, SeesAtMost79Characters) {
    LineBuffer b;
    const std::string longLine = std::string(78, 'a') + "bc";
    b.load(longLine.c_str());
    EXPECT_EQ(std::string(b.LineBuf), longLine.substr(0, 79));
    EXPECT_EQ(b.NextToken(), longLine.substr(0, 79));
    EXPECT_EQ(b.NextToken(), "");

    b.load(nullptr);
    EXPECT_EQ(b.NextToken(), "");

    // The cut falls inside the last number: "1278" becomes "12".
    const std::string head = "SLIDER Cut 176 1 L";
    const std::string tail = "T 12";
    std::string line = head + std::string(79 - head.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(line.size(), 79u);
    line += "78 9 10";
    const ParsedDefinition p = parseDefinitionLine(line.c_str());
    EXPECT_EQ(+p.def.Top, 12);
    EXPECT_EQ(p.def.Count, 3);
}

TEST(DefinitionLine, PositionsPastTheTemplateAreDropped) {
    // 30 template positions; the L and H fall at positions 25 and 26, past the template.
    std::string line = "SLIDER Many";
    for (int i = 0; i < 25; ++i)
        line += " " + std::to_string((i + 1) % 10);
    line += " L H 7 8 9";
    ASSERT_LE(line.size(), 79u);
    const ParsedDefinition p = parseDefinitionLine(line.c_str());
    ASSERT_EQ(p.kind, DefinitionKind::Slider);
    EXPECT_EQ(p.def.Count, 24);
    EXPECT_EQ(p.def.LowPos, 0);
    EXPECT_EQ(p.def.HighPos, 0);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(p.def.Msg[i], (i + 1) % 10);

    // An L at the last place of the template still counts.
    std::string edge = "SLIDER Edge";
    for (int i = 0; i < 23; ++i)
        edge += " 1";
    edge += " L 2 H";
    const ParsedDefinition q = parseDefinitionLine(edge.c_str());
    EXPECT_EQ(q.def.Count, 24);
    EXPECT_EQ(q.def.LowPos, 23);
    EXPECT_EQ(q.def.HighPos, 0);
}

TEST(DefinitionNumber, WholeDecimal32Bit) {
    EXPECT_EQ(definitionNumber("0"), 0);
    EXPECT_EQ(definitionNumber("+17"), 17);
    EXPECT_EQ(definitionNumber("-17"), -17);
    EXPECT_EQ(definitionNumber("0017"), 17);
    EXPECT_EQ(definitionNumber("2147483647"), 2147483647);
    EXPECT_EQ(definitionNumber("-2147483648"), INT32_MIN);
    EXPECT_EQ(definitionNumber("2147483648"), 0);
    EXPECT_EQ(definitionNumber("99999999999999999999999"), 0);
    EXPECT_EQ(definitionNumber("1.5"), 0);
    EXPECT_EQ(definitionNumber("0x10"), 0);
    EXPECT_EQ(definitionNumber("--1"), 0);
    EXPECT_EQ(definitionNumber(""), 0);
}

} // namespace
