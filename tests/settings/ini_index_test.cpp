// SPDX-License-Identifier: GPL-3.0-or-later
// The index the program reads and saves through finds exactly what IniDocument finds, and edits
// the bytes exactly as IniDocument::set() and appendLines() do.
#include "settings/ini_document.h"
#include "settings/ini_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Lines and line endings chosen to hit every rule: repeated sections and keys, case, blanks,
// quotes, comments, a '[' without ']', keys without '=', a BOM, bare CR.
const std::vector<std::string> kPieces = {
    "[Controllers]",
    "[controllers ]",
    " [Settings]",
    "[Set]tings]",
    "[Open",
    "[]",
    "[ ]",
    "1=SLIDER A 176 1 L",
    "1 = second",
    "  Period = 20 ",
    "period=\"30\"",
    "Key",
    "Key=",
    "=empty name",
    "; 1=comment",
    "\t2=tabbed\t",
    "x='q'",
    "y=\"unbalanced",
    "[Notes]",
    "",
    " ",
    "\xEF\xBB\xBF[Settings]",
    "Resolution=7",
};
// The empty ending glues two pieces into one line: "[Controllers]" and "Resolution=7" become a
// header with text after it. A bare CR, then the empty piece with LF, gives one CRLF.
const std::vector<std::string> kEols = {"\r\n", "\n", "\r", ""};
// The names differ from the pieces in case and outer blanks, and some are empty. "Set" and "Open"
// never occur as sections: only a reader that closes "[Set]tings]" at its first bracket, or takes
// "[Open" for a header, would find them.
const std::vector<std::pair<std::string, std::string>> kQueries = {
    {"Controllers", "1"},
    {"CONTROLLERS", "1"},
    {"Settings", "Period"},
    {"Settings", "Key"},
    {"Set]tings", "Period"},
    {"Open", "1"},
    {"", "Key"},
    {"Settings", ""},
    {"Notes", "x"},
    {"Notes", "y"},
    {" Settings ", " period "},
    {"Settings", "Resolution"},
    {"Controllers", "2"},
    {"Set", "Key"},
};

// Random lines; a large file (more than one piece of the index's reads) has comment lines
// before or after them.
std::string randomFile(std::mt19937& random, bool large) {
    // The generators are seeded with fixed numbers, so a failing trial comes back on the next run.
    // Adding or removing a draw changes all the files after it.
    std::string bytes;
    // From 0 to 11 lines; 0 gives an empty file unless it is to be large.
    const int lines = static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
        bytes += kPieces[random() % kPieces.size()];
        bytes += kEols[random() % kEols.size()];
    }
    if (!large) return bytes;
    std::string notes;
    // The notes alone must be longer than kPiece, so that the file exceeds one piece whatever the
    // random lines add.
    while (notes.size() <= IniIndex::kPiece)
        notes += "; a note [kept] by the user\n";
    // Notes in front push the sections past the first piece. Notes behind may join a last line
    // without an ending: "[Open" then runs into "; a note [kept] by the user" and becomes a header
    // after all, closed by the bracket in the note.
    return random() % 2 ? notes + bytes : bytes + notes;
}

// The file read through a reader that gives a few bytes at a time, as pread() may: every line
// and line ending gets split between two reads somewhere.
IniIndex::Reader dribbling(const std::string& bytes, std::mt19937& random) {
    // Both arguments are captured by reference and must outlive the index that holds the reader.
    // Reads draw from the same generator as the files.
    return [&bytes, &random](size_t offset, char* into, size_t size) -> long {
        // As with pread(), 0 stands for the end of the file, so it must not be returned while
        // bytes remain.
        if (offset >= bytes.size()) return 0;
        // The smallest of what was asked for, what is left and a draw from 1 to 7. With 4096
        // asked, 3 left and a draw of 5 it gives 3, so the copy stays inside both buffers.
        const size_t n = std::min({size, bytes.size() - offset, size_t{1} + random() % 7});
        std::memcpy(into, bytes.data() + offset, n);
        return static_cast<long>(n);
    };
}

// IniDocument is the reference: both get the same bytes, and the index must give the same answer
// to each query. Every thirtieth file is large, 100 of the 3000.
TEST(IniIndex, FindsWhatTheDocumentFinds) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string bytes = randomFile(random, trial % 30 == 0);
        const IniDocument doc(bytes);
        IniIndex index(bytes.size(), dribbling(bytes, random));
        ASSERT_TRUE(index.ok());
        for (const auto& [section, key] : kQueries) {
            ASSERT_EQ(index.value(section, key), doc.value(section, key))
                << "[" << section << "] " << key << " in:\n"
                << bytes;
            // Asked apart from the value, because value() gives nullopt for a missing section and
            // a missing key alike.
            ASSERT_EQ(index.hasSection(section), doc.hasSection(section))
                << "[" << section << "] in:\n"
                << bytes;
        }
        // Checks one direction only: a listed name must exist in the document. A name left out of
        // the list would not show here.
        for (const std::string& name : index.sections())
            ASSERT_TRUE(doc.hasSection(name)) << "[" << name << "] in:\n" << bytes;
    }
}

// The document takes up to five settings one after another, the index takes them as one batch
// against the untouched file. The results agree only if later settings build on earlier ones: the
// last value for a key wins, and "Fresh" and "fresh " create one section, not two.
TEST(IniIndex, EditsAsTheDocumentEdits) {
    const std::vector<std::string> sections = {"Controllers", " settings", "Settings", "Notes",
                                               "Open",        "Fresh",     "fresh ",   "Set"};
    const std::vector<std::string> keys = {"1", "Period", " period ", "Key", "x", "new", "y"};
    const std::vector<std::string> values = {"20", "", " lead", "\"30\"", "second", "a=b", "[v]"};
    std::mt19937 random(12);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string bytes = randomFile(random, trial % 200 == 0);
        IniDocument doc(bytes);
        std::vector<IniIndex::Setting> settings;
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            const IniIndex::Setting s{sections[random() % sections.size()],
                                      keys[random() % keys.size()],
                                      values[random() % values.size()]};
            // None of the listed names and values is one that set() refuses, so a false here is a
            // failure and not a case to skip.
            ASSERT_TRUE(doc.set(s.section, s.key, s.value));
            settings.push_back(s);
        }
        IniIndex index(bytes.size(), dribbling(bytes, random));
        const std::optional<std::string> edited = index.withValues(settings);
        ASSERT_TRUE(index.ok());
        const std::string expected = doc.bytes();
        std::string sequence;
        for (const IniIndex::Setting& s : settings)
            sequence += "[" + std::string(s.section) + "] " + std::string(s.key) + "=" +
                        std::string(s.value) + "\n";
        ASSERT_EQ(edited.value_or(bytes), expected) << sequence << "on:\n" << bytes;
        // No new text may be offered when nothing changes, such as 1 set to "second" where the
        // file has "1 = second". The whole batch counts, so settings that undo one another must
        // also give nullopt.
        ASSERT_EQ(edited.has_value(), expected != bytes) << sequence << "on:\n" << bytes;
    }
}

// Covers keys that occur several times in a section as well as ones that cannot be found: no file
// here has a section named Open or Set.
TEST(IniIndex, RemovesAsTheDocumentRemoves) {
    const std::vector<std::pair<std::string, std::string>> removals = {
        {"Controllers", "1"}, {"Settings", " period "},
        {"Settings", "Key"},  {"Notes", "x"},
        {"Open", "1"},        {"Set", "Key"}};
    std::mt19937 random(14);
    for (int trial = 0; trial < 5000; ++trial) {
        const std::string bytes = randomFile(random, trial % 200 == 0);
        const auto& [section, key] = removals[random() % removals.size()];
        IniDocument doc(bytes);
        const bool removed = doc.remove(section, key);
        IniIndex index(bytes.size(), dribbling(bytes, random));
        const std::optional<std::string> edited = index.withoutKey(section, key);
        ASSERT_TRUE(index.ok());
        // An empty optional has to mean the same as false from remove(): there was no such key.
        ASSERT_EQ(edited.has_value(), removed) << "[" << section << "] " << key << " in:\n"
                                               << bytes;
        ASSERT_EQ(edited.value_or(bytes), doc.bytes()) << "[" << section << "] " << key << " in:\n"
                                                       << bytes;
    }
}

// Files often end without a line ending here, so the joint between the old last line and the first
// new one is tested too.
TEST(IniIndex, AppendsAsTheDocumentAppends) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string bytes = randomFile(random, trial % 100 == 0);
        std::vector<std::string> lines;
        // Counts down to 0 inclusive, so there are one to three lines, never none.
        for (int i = static_cast<int>(random() % 3); i >= 0; --i)
            lines.push_back(kPieces[random() % kPieces.size()]);
        IniDocument doc(bytes);
        doc.appendLines(lines);
        ASSERT_EQ(IniIndex(bytes.size(), dribbling(bytes, random)).withLinesAppended(lines),
                  doc.bytes())
            << bytes;
    }
}

TEST(IniIndex, AFileNoLongerAsIndexedIsNotTrusted) {
    std::string bytes = "[Settings]\nPeriod=10\n";
    while (bytes.size() <= IniIndex::kPiece) // not held whole
        bytes += "; a note\n";
    bytes += "[Notes]\nnote=kept\n";
    // The reader looks at the live string, so the resize below acts like another program cutting
    // the file short while the index is in use.
    IniIndex index(bytes.size(), [&](size_t offset, char* into, size_t size) -> long {
        const size_t n = offset < bytes.size() ? std::min(size, bytes.size() - offset) : 0;
        std::memcpy(into, bytes.data() + offset, n);
        return static_cast<long>(n);
    });
    EXPECT_EQ(index.value("Settings", "Period"), "10");
    EXPECT_TRUE(index.ok());
    // The five bytes cut are "kept\n", which leaves "note=" at the end. An index that ignored the
    // short read would report an empty value here.
    bytes.resize(bytes.size() - 5); // cut short before [Notes] is read
    EXPECT_EQ(index.value("Notes", "note"), std::nullopt);
    // nullopt alone looks like a missing key. Only ok() tells a failed read from that, so a caller
    // has to ask it before relying on the answer.
    EXPECT_FALSE(index.ok());
}

} // namespace
