// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_document.h"
#include "settings/profile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row of the reading table: a whole file, the name to look up in it and the text that must
// come back.
struct ReadCase {
    const char* what;
    // A std::string and not a C string, because one row holds a zero byte and gives its length,
    // 10, by hand; a C string would end at that byte.
    std::string file;
    const char* section;
    const char* key;
    // nullopt means the key is not there. An empty string means it is there without text, as for
    // "flag" alone or "a=". The two must not be mixed up.
    std::optional<std::string> expected;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// ReadCase. A failing case then shows its label and not a dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

// Optionals are compared, not their texts, so a missing key that came back as an empty string
// would fail.
TEST_P(IniRead, FindsWhatWindowsFinds) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(IniDocument(c.file).value(c.section, c.key), c.expected);
}

// Some rows are easy to misread. In "first section wins" the key b stands only in the second [s],
// and nullopt shows that sections of one name are not merged. In "unclosed header is a key" the
// line "[T" opens no section, so k=1 after it still belongs to S. In "last bracket closes" the
// name runs to the last bracket, so "[a]b]" is the section "a]b". In "blanks trimmed" only the
// outer blanks go: "v v" keeps its inner one.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"names ignore ASCII case", "[sEcTiOn]\nKEY=v\n", "Section", "key", "v"},
        ReadCase{"blanks trimmed", "  [  S  ]  \n \t k \t= \t v v \t\n", "S", "k", "v v"},
        ReadCase{"double quotes removed", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
        ReadCase{"single quotes removed", "[S]\nk='a'\n", "S", "k", "a"},
        ReadCase{"mismatched quotes kept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        ReadCase{"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        ReadCase{"only one pair removed", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
        ReadCase{"comment line", "[S]\n;k=v\n", "S", "k", std::nullopt},
        ReadCase{"indented comment", "[S]\n  ;k=v\n", "S", "k", std::nullopt},
        ReadCase{"semicolon in a value", "[S]\nk=v ;c\n", "S", "k", "v ;c"},
        ReadCase{"hash is no comment", "[S]\n#k=v\n", "S", "#k", "v"},
        ReadCase{"first section wins", "[S]\na=1\n[s]\na=2\nb=3\n", "S", "b", std::nullopt},
        ReadCase{"first key wins", "[S]\na=1\nA=2\n", "S", "a", "1"},
        ReadCase{"CRLF", "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
        ReadCase{"CR alone", "[S]\ra=1\rb=2", "S", "b", "2"},
        ReadCase{"LF CR mixed", "[S]\n\ra=1\n\rb=2", "S", "b", "2"},
        ReadCase{"UTF-8 BOM skipped", "\xEF\xBB\xBF[S]\na=1\n", "S", "a", "1"},
        ReadCase{"BOM elsewhere is text",
                 "[S]\n\xEF\xBB\xBF"
                 "a=1\n",
                 "S", "a", std::nullopt},
        ReadCase{"Windows-1252 bytes", "[Caf\xE9]\nna\xEFve=\x93quoted\x94\n", "Caf\xE9",
                 "na\xEFve", "\x93quoted\x94"},
        ReadCase{"key before any section", "a=1\n[S]\n", "S", "a", std::nullopt},
        ReadCase{"missing section", "[T]\na=1\n", "S", "a", std::nullopt},
        ReadCase{"missing key", "[S]\nb=1\n", "S", "a", std::nullopt},
        ReadCase{"key of the next section", "[S]\n[T]\na=1\n", "S", "a", std::nullopt},
        ReadCase{"empty file", "", "S", "a", std::nullopt},
        ReadCase{"key without equals", "[S]\nflag\n", "S", "flag", ""},
        ReadCase{"empty value", "[S]\na=\n", "S", "a", ""},
        ReadCase{"equals in a value", "[S]\na=b=c\n", "S", "a", "b=c"},
        ReadCase{"blank inside a key", "[S]\na b=1\n", "S", "a b", "1"},
        ReadCase{"text after the header", "[S] junk\na=1\n", "S", "a", "1"},
        ReadCase{"last bracket closes", "[a]b]\nk=1\n", "a]b", "k", "1"},
        ReadCase{"unclosed header is a key", "[S]\n[T\nk=1\n", "S", "k", "1"},
        ReadCase{"zero byte passes", std::string("[S]\nk=a\0b\n", 10), "S", "k",
                 std::string("a\0b", 3)},
        ReadCase{"no final line end", "[S]\nk=v", "S", "k", "v"}));

// One edit: the whole file before it, the three strings given to set(), and the whole file after
// it. The strings end at a zero byte, so names and values that contain one are tried in the
// refusal test further down.
struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.what;
}

// Holds no state; it ties the rows to the test body by name. The rows run as Cases/IniWrite, so
// the plain IniWrite tests below can share the name without a clash of fixtures.
class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    IniDocument doc(c.before);
    // Fatal, because after a refused edit the checks below would say nothing about the layout.
    ASSERT_TRUE(doc.set(c.section, c.key, c.value));
    EXPECT_EQ(doc.bytes(), c.after);
    // A fresh document reads the written bytes, so this tests what a later run would find and not
    // what the edited object remembers.
    EXPECT_EQ(IniDocument(doc.bytes()).value(c.section, c.key), std::string(c.value));
}

// New lines take the line ending the file uses, and a file without a final one stays so:
// "[A]\r\na=1" with k=2 for B becomes "[A]\r\na=1\r\n[B]\r\nk=2". An insert goes right after the
// section's last entry, ahead of the blank line and comment that lead to the next section. With
// two [A] sections the key goes into the first, even if the second already has it, because the
// reader looks only in the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"replace keeps the key's spelling and layout", "[s]\r\nXCHANNEL = 5\r\n", "S",
                  "xChannel", "7", "[s]\r\nXCHANNEL = 7\r\n"},
        WriteCase{"replace takes a text value's comment with it", "[A]\na=x ; old\n", "A", "a", "y",
                  "[A]\na=y\n"},
        WriteCase{"insert after the last entry", "[A]\na=1\n\n; c\n[B]\nb=1\n", "A", "n", "2",
                  "[A]\na=1\nn=2\n\n; c\n[B]\nb=1\n"},
        WriteCase{"insert into an empty section", "[A]\n\n[B]\n", "A", "k", "1",
                  "[A]\nk=1\n\n[B]\n"},
        WriteCase{"append a section, CRLF", "[A]\r\na=1\r\n", "B", "k", "1",
                  "[A]\r\na=1\r\n[B]\r\nk=1\r\n"},
        WriteCase{"append a section, CR", "[A]\ra=1\r", "B", "k", "1", "[A]\ra=1\r[B]\rk=1\r"},
        WriteCase{"insert after a last line without ending", "[A]\na=1", "A", "k", "2",
                  "[A]\na=1\nk=2"},
        WriteCase{"append after a last line without ending", "[A]\r\na=1", "B", "k", "2",
                  "[A]\r\na=1\r\n[B]\r\nk=2"},
        WriteCase{"replace on a last line without ending", "[A]\na=1", "A", "a", "2", "[A]\na=2"},
        WriteCase{"new file", "", "A", "k", "1", "[A]\nk=1\n"},
        WriteCase{"BOM kept", "\xEF\xBB\xBF[A]\r\na=1\r\n", "A", "a", "2",
                  "\xEF\xBB\xBF[A]\r\na=2\r\n"},
        WriteCase{"key without equals", "[A]\n  flag  \n", "A", "flag", "1", "[A]\n  flag=1\n"},
        WriteCase{"header with blanks and other case", "[ settings ]\nx=1\n", "Settings", "Period",
                  "50", "[ settings ]\nx=1\nPeriod=50\n"},
        WriteCase{"first of two sections", "[A]\na=1\n[A]\nb=1\n", "A", "b", "2",
                  "[A]\na=1\nb=2\n[A]\nb=1\n"},
        WriteCase{"key before the first section is not the section's", "a=1\n[A]\n", "A", "a", "2",
                  "a=1\n[A]\na=2\n"},
        WriteCase{"Windows-1252 neighbours untouched", "[Caf\xE9]\r\nn=\x93x\x94\r\n", "Caf\xE9",
                  "n", "y", "[Caf\xE9]\r\nn=y\r\n"},
        WriteCase{"value may hold = ; [", "[A]\n", "A", "k", "a=b;[c]", "[A]\nk=a=b;[c]\n"},
        WriteCase{"key and section are written trimmed", "", " A ", " k ", "1", "[A]\nk=1\n"}));

// The program writes numbers: what the user wrote after one stays, and the number reads back.
TEST(IniWrite, ANumbersCommentStays) {
    // The rows show when a comment survives: the old value is a number followed by a blank and a
    // semicolon. "1 ; x" keeps its tail, while "1;not a comment" has no blank and is replaced
    // whole.
    struct Row {
        const char* before;
        const char* value;
        const char* after;
    } const rows[] = {
        {"[A]\r\nk=1 ; my synth's channel\r\n", "3", "[A]\r\nk=3 ; my synth's channel\r\n"},
        {"[A]\nk = 10\t;\tten\n", "-20", "[A]\nk = -20\t;\tten\n"},
        {"[A]\nk=1;not a comment\n", "2", "[A]\nk=2\n"},
        {"[A]\nk=1 ; one ; two\n", "1", "[A]\nk=1 ; one ; two\n"},
        {"[A]\nk\n", "5", "[A]\nk=5\n"},
    };
    for (const Row& r : rows) {
        IniDocument doc(r.before);
        // Writing the number that is already there, as in the fourth row, still counts as success,
        // though the bytes stay the same.
        ASSERT_TRUE(doc.set("A", "k", r.value)) << r.before;
        EXPECT_EQ(doc.bytes(), r.after) << r.before;
        // value() returns the comment too, for example "3 ; my synth's channel", so the number has
        // to be read from the front of that text. No row writes 0, the second argument here, so a
        // 0 coming back would fail.
        EXPECT_EQ(parseIniInt(*IniDocument(doc.bytes()).value("A", "k"), 0), std::stoi(r.value))
            << r.before;
    }
}

// Each of these strings would break the line format if written as it is. A line end would start a
// line of its own, "a=b" would read back as key a, ";a" as a comment and "[B]=1" as a header.
// Leading blanks do not hide a bracket, and a name of blanks alone counts as empty.
TEST(IniWrite, RefusesWhatWouldForgeLines) {
    const std::string before = "[A]\na=1\n";
    struct Refused {
        // These are std::string so that the last two rows can carry zero bytes, with their
        // lengths, 3 and 2, written out.
        std::string section, key, value;
    };
    const Refused cases[] = {
        {"A", "a\nb", "1"},
        {"A", "a", "1\r2"},
        {"A", "a", "1\n[B]"},
        {"A", "a=b", "1"},
        {"A", "[B]", "1"},
        {"A", ";a", "1"},
        {"A", "  [B", "1"},
        {"A", "", "1"},
        {"A", " ", "1"},
        {"A]\n[B", "a", "1"},
        {"A]", "a", "1"},
        {"", "a", "1"},
        {"A", std::string("a\0b", 3), "1"},
        {"A", "a", std::string("1\0", 2)},
    };
    for (const Refused& r : cases) {
        // A new document for each row, so that an edit wrongly let through cannot spoil the rows
        // after it.
        IniDocument doc(before);
        EXPECT_FALSE(doc.set(r.section, r.key, r.value)) << r.section << "/" << r.key;
        // refusal() judges the three strings without a document and must agree with set(): a text
        // when it refuses, empty when it accepts.
        EXPECT_FALSE(IniDocument::refusal(r.section, r.key, r.value).empty());
        // A refusal leaves no half-made edit behind.
        EXPECT_EQ(doc.bytes(), before);
    }
}

// Nothing is edited here, so any difference comes from splitting the file into lines or joining
// them again. The last entry has only two of the three BOM bytes, which must be kept like other
// text.
TEST(IniDocument, BytesRoundTripUnchanged) {
    const std::string files[] = {
        "",
        "\n",
        "\r\n\r\n",
        "\r",
        "x",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\r\n",
        "; only a comment",
        "[A]\r\n\r\na = 1 \r\n;c\n\r[B]\rjunk\x00\xff",
        "\xEF\xBB",
    };
    for (const std::string& f : files)
        EXPECT_EQ(IniDocument(f).bytes(), f);
}

// Taking a key out removes its lines and nothing else: the bytes around them stay as they were.
struct RemoveCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    // Also decides the expected return value: a row with equal texts expects remove() to report
    // false.
    std::string after; // the same as before: nothing to remove
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
    *os << c.what;
}

class IniRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(IniRemove, TakesOutOnlyTheKeysLines) {
    const RemoveCase& c = GetParam();
    IniDocument doc(c.before);
    // The return value says whether a line was taken out, not whether the request was valid, so an
    // absent section simply gives false.
    EXPECT_EQ(doc.remove(c.section, c.key), c.after != c.before);
    EXPECT_EQ(doc.bytes(), c.after);
    // This is why a key written twice has to go twice: with only "1=a" removed, the later " 1 = b"
    // would become the value.
    EXPECT_EQ(IniDocument(doc.bytes()).value(c.section, c.key), std::nullopt);
}

// A comment on the key's own line goes with it ("; wheel"), while one on a line of its own stays
// ("; the bend"). Removing the last line leaves the ending of the line before it, so
// "[C]\n1=a\n2=b" without 2 is "[C]\n1=a\n". A second [C] keeps its 1=b, which the reader never
// reaches.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRemove,
    ::testing::Values(
        RemoveCase{"comments, blank lines and order stay",
                   "; mine\r\n[C]\r\n1=SLIDER A 176 1 L ; wheel\r\n; the bend\r\n\r\n"
                   "2=SLIDER B 224 L H\r\n[S]\r\nk=1\r\n",
                   "C", "1",
                   "; mine\r\n[C]\r\n; the bend\r\n\r\n2=SLIDER B 224 L H\r\n[S]\r\nk=1\r\n"},
        RemoveCase{"last line without an ending", "[C]\n1=a\n2=b", "C", "2", "[C]\n1=a\n"},
        RemoveCase{"the line before a last one without an ending", "[C]\n1=a\n2=b", "C", "1",
                   "[C]\n2=b"},
        RemoveCase{"a key written twice goes twice", "[C]\n1=a\n; x\n 1 = b\n2=c\n", "C", "1",
                   "[C]\n; x\n2=c\n"},
        RemoveCase{"the same key in another section stays", "[S]\n1=s\n[C]\n1=a\n[T]\n1=t\n", "c",
                   "1", "[S]\n1=s\n[C]\n[T]\n1=t\n"},
        RemoveCase{"only the first of two sections is read", "[C]\n1=a\n[C]\n1=b\n", "C", "1",
                   "[C]\n[C]\n1=b\n"},
        RemoveCase{"a commented key is not the key", "[C]\n;1=a\n2=b\n", "C", "1",
                   "[C]\n;1=a\n2=b\n"},
        RemoveCase{"absent section", "[S]\n1=a\n", "C", "1", "[S]\n1=a\n"},
        RemoveCase{"a key without equals", "[C]\n1\n2=b\n", "C", "1", "[C]\n2=b\n"},
        RemoveCase{"CR alone, BOM kept", "\xEF\xBB\xBF[C]\r1=a\r2=b\r", "C", "2",
                   "\xEF\xBB\xBF[C]\r1=a\r"},
        RemoveCase{"empty file", "", "C", "1", ""}));

} // namespace
