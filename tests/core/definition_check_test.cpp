// SPDX-License-Identifier: GPL-3.0-or-later
// The definition checker: each mistake the help warns about, once, with its verdict.
#include "core/definition_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Feeds single definition lines to checkDefinitionLine and checks the verdict and the wording of
// its answer, under the classic and the fine mapping. The expectations stand in tables and the
// wording is matched by substring, so a row names the part that matters and the rest of the text
// may change. The lines of kRows also go through parseDefinitionLine, which ties the checker's
// reading to the parser's. Two shorter tests cover the keys a definition may stand under and the
// one-line form of a result.
struct Row {
    const char* line;
    Verdict verdict;
    const char* says; // part of the summary or of a problem's text
};

// Joins the summary and the problems into one text, so a row's phrase may turn up in either, and a
// forbidden phrase is looked for in both.
std::string all(const DefinitionCheck& c) {
    std::string s = c.summary;
    for (const DefinitionProblem& p : c.problems)
        s += " | " + p.text;
    return s;
}

// The text before the blanks has 34 characters and the 45 blanks bring it to 79, so the L is
// character 80, the first one past the limit. This must be defined before kRows, which keeps a
// pointer into it.
const std::string kLong = "SLIDER Modulation B 0 T 127 176 1 " + std::string(45, ' ') + "L";

// Verdicts and values here are those of the classic mapping. Its upper end is twice the halved
// span: for B 0 T 127, 127 / 2 gives 63 and the slider reaches 126; for B 64 T 127, 63 / 2 gives
// 31 and it reaches 62. A template byte keeps its low 8 bits, so 300 becomes 300 - 256 = 44.
// Columns in the messages count from 1.
const Row kRows[] = {
    // Good lines, from the help's examples.
    {"SLIDER Modulation B 0 T 127 176 1 L", Verdict::Ok,
     "SLIDER Modulation: B0 01 vv, values 0 to 126 (B 0 T 127, classic mapping; fine: 0 to 127), "
     "value into byte 3, 7-bit"},
    {"SLIDER PitchBend B 0 T 16383 224 L H", Verdict::Ok,
     "E0 ll hh, values 0 to 16382 (B 0 T 16383, classic mapping; fine: 0 to 16383), low 7 bits "
     "into byte 2, high 7 bits into byte 3, 14-bit"},
    {"SLIDER Modulation14 B 0 T 16383 176 1 H 176 33 L", Verdict::Ok, "B0 01 hh B0 21 ll"},
    {"BUTTON Sustain B 0 T 127 176 64 L", Verdict::Ok,
     "B0 40 vv, press puts 127, release 0 into byte 3"},
    {"BUTTON NoteC4 B 128 T 144 0 60 100", Verdict::Ok, "vv 3C 64, press puts 144, release 128"},
    {"BUTTON Program6 B 192 T 192 0 5", Verdict::Ok, "vv 05"},
    {"BUTTON HoldHorizontal 255", Verdict::Ok, "holds the horizontal axis open"},
    {"SLIDER Mod B 0 T 127 176 1 L ;comment", Verdict::Ok, "B0 01 vv"},
    // The mistakes.
    {"slider Mod B 0 T 127 176 1 L", Verdict::Error, "must be written in upper case: SLIDER"},
    {"SLIDER Mod B 0 T 127 176,1 L", Verdict::Error,
     "the line ends at the ',' (column 25): ',1 L' is not read"},
    {"SLIDER Mod Wheel B 0 T 127 176 1 L", Verdict::Error,
     "'Wheel' is read as the template byte 0: names cannot contain blanks"},
    {kLong.c_str(), Verdict::Error, "longer than 79 characters: 'L' is cut off"},
    {"SLIDER M B 0 T 9 176 1 L 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", Verdict::Error,
     "25 template bytes: the template holds 24"},
    {"SLIDER Mod B 0 T 127 1 176 L", Verdict::Error, "the template starts with 1, not a status"},
    {"BUTTON Prog B 192 T 192 0 5 0", Verdict::Error,
     "a program change or channel pressure takes one data byte"},
    {"SLIDER Mod B 0 T 127 176 1 0", Verdict::Error, "no L: the value is written over the first"},
    {"BUTTON Prog 192 5", Verdict::Error, "BUTTON Prog B 192 T 192 0 5"},
    {"SLIDER Bend B 0 T 16383 224 0 H", Verdict::Error, "an H without L"},
    {"SLIDER Mod 176 1 L", Verdict::Error, "no B and T: the range is the single value 0"},
    {"SLIDER Mod T 127 176 1 L", Verdict::Warning, "no B: the bottom is 0"},
    {"SLIDER Mod B 0 176 1 L", Verdict::Error, "no T: the top is 0"},
    {"BUTTON Sustain T 127 176 64 L", Verdict::Warning, "no B: a release sends 0"},
    {"SLIDER Mod B 0 T 127 176 300 L", Verdict::Warning, "the byte 300 is stored as 44"},
    {"SLIDER Mod B 0 T 127 0xB0 1 L", Verdict::Error, "'0xB0' counts as 0: numbers are decimal"},
    {"SLIDER Mod B 0 T 127 176 1x L", Verdict::Error, "'1x' is not a decimal number"},
    // More that the help mentions.
    {"SLIDER Mod B 0 T 127 177 1 L", Verdict::Warning, "carries channel 2; write it for channel 1"},
    {"SLIDER Mod B 0 T 127 176\t1 L", Verdict::Error, "tabs are not blanks"},
    {"BUTTON X T 255 176 64", Verdict::Error, "the button a hold button"},
    {"SLIDER Mod B 127 T 0 176 1 L", Verdict::Error, "no usable range"},
    {"SLIDER Mod B 64 T 127 176 1 L", Verdict::Warning,
     "with B 64 it sends 0 to 62, not 64 to 127"},
    {"", Verdict::Error, "the line is empty"},
};

TEST(DefinitionCheck, KnowsEveryMistakeOfTheHelp) {
    for (const Row& row : kRows) {
        // The mapping is fixed because the verdict can depend on it: B 127 T 0 is an error here
        // but a warning under the fine mapping.
        const DefinitionCheck c = checkDefinitionLine(row.line, AxisMapping::Classic);
        const std::string said = all(c);
        EXPECT_EQ(verdictName(c.verdict), std::string(verdictName(row.verdict)))
            << "line: " << row.line << "\n  said: " << said;
        EXPECT_NE(said.find(row.says), std::string::npos)
            << "line: " << row.line << "\n  said: " << said << "\n  expected: " << row.says;
    }
}

// A slider's values as each mapping sends them: the verdict of the mapping in use, and what the
// other one would do where it differs.
TEST(DefinitionCheck, SliderValuesOfTheMappingInUse) {
    struct MappingRow {
        const char* line;
        AxisMapping mapping;
        Verdict verdict;
        const char* says;
        // Must not be empty, as find would then match at 0 and the row would fail. It also has to
        // steer clear of what the expected text says about the other mapping: "0 to 126," ends in
        // a comma because "classic: 0 to 126)" is allowed.
        const char* never; // not said under this mapping
    } rows[] = {
        {"SLIDER MyVol B 64 T 127 176 7 L", AxisMapping::Fine, Verdict::Ok,
         "values 64 to 127 (B 64 T 127, fine mapping; classic: 0 to 62)", "sends from 0"},
        {"SLIDER MyVol B 64 T 127 176 7 L", AxisMapping::Classic, Verdict::Warning,
         "with B 64 it sends 0 to 62, not 64 to 127; only T - B counts. The fine mapping "
         "(Mapping=fine) sends 64 to 127",
         "values 64"},
        {"SLIDER Modulation B 0 T 127 176 1 L", AxisMapping::Fine, Verdict::Ok,
         "values 0 to 127 (B 0 T 127, fine mapping; classic: 0 to 126)", "0 to 126,"},
        {"SLIDER Mod B 127 T 0 176 1 L", AxisMapping::Fine, Verdict::Warning,
         "the value falls from 127 down to 0 as the stick rises", "no usable range:"},
        {"SLIDER Mod B 127 T 0 176 1 L", AxisMapping::Classic, Verdict::Error,
         "no usable range: T must be above B (e.g. B 0 T 127); the fine mapping (Mapping=fine) "
         "would send 127 down to 0",
         "falls"},
        {"SLIDER Mod B 5 T 5 176 1 L", AxisMapping::Fine, Verdict::Error,
         "no usable range: B and T give the single value 5", "falls"},
        {"SLIDER Mod B 0 T 16383 176 1 L", AxisMapping::Fine, Verdict::Warning,
         "a 7-bit slider (no H) sends 0 to 127 of B 0 T 16383", "range 0 to"},
        {"SLIDER Bend B 0 T 20000 224 L H", AxisMapping::Fine, Verdict::Warning,
         "values above 16383 do not fit 14 bits: it sends 0 to 16383", "values up to"},
    };
    for (const MappingRow& row : rows) {
        const DefinitionCheck c = checkDefinitionLine(row.line, row.mapping);
        const std::string said = all(c);
        EXPECT_EQ(verdictName(c.verdict), std::string(verdictName(row.verdict)))
            << mappingName(row.mapping) << ": " << row.line << "\n  said: " << said;
        EXPECT_NE(said.find(row.says), std::string::npos)
            << mappingName(row.mapping) << ": " << row.line << "\n  said: " << said
            << "\n  expected: " << row.says;
        EXPECT_EQ(said.find(row.never), std::string::npos)
            << mappingName(row.mapping) << ": " << row.line << "\n  said: " << said;
    }
}

TEST(DefinitionCheck, ReportsWhatTheParserReads) {
    // The checker never reads a line differently from the program.
    for (const Row& row : kRows) {
        const DefinitionCheck c = checkDefinitionLine(row.line, AxisMapping::Classic);
        const ParsedDefinition p = parseDefinitionLine(row.line);
        EXPECT_EQ(c.parsed.kind, p.kind) << row.line;
        EXPECT_EQ(c.parsed.name, p.name) << row.line;
        // Compares the record byte for byte, so template, positions, count and range must all
        // agree, for the faulty lines as well as the good ones.
        EXPECT_EQ(0, std::memcmp(&c.parsed.def, &p.def, sizeof p.def)) << row.line;
    }
}

TEST(DefinitionCheck, KeysTheProgramReads) {
    struct KeyRow {
        const char* key;
        int number; // 0: never read
        const char* why;
    } rows[] = {
        {"1", 1, ""},
        {"127", 127, ""},
        {"07", 0, "without leading zeros (write 7)"},
        {"0", 0, "keys 1 to 127"},
        {"128", 0, "keys 1 to 127"},
        {"Mod", 0, "keys 1 to 127"},
    };
    for (const KeyRow& r : rows) {
        // Fresh for each key, so a reason left from the row before cannot match.
        std::string why;
        const std::optional<int> n = definitionKeyNumber(r.key, &why);
        // 0 can stand for an empty optional because it is no valid key; the range starts at 1.
        EXPECT_EQ(n.value_or(0), r.number) << r.key;
        // An empty r.why is found in any string, so for the good keys the number is what counts.
        EXPECT_NE(why.find(r.why), std::string::npos) << r.key << ": " << why;
    }
}

TEST(DefinitionCheck, OneLinePerKey) {
    // A line with a mistake, so the result has both a summary and a problem to fit on the one
    // line.
    const DefinitionCheck c = checkDefinitionLine("SLIDER Mod 176 1 L", AxisMapping::Classic);
    const std::string line = formatCheckLine("3", c);
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // key, verdict and summary.
    EXPECT_EQ(line.rfind("3: error SLIDER Mod: B0 01 vv", 0), 0u) << line;
    EXPECT_NE(line.find(" -- no B and T"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

} // namespace
