// The index the program reads through finds exactly what IniDocument::value() finds.
#include "settings/ini_document.h"
#include "settings/ini_index.h"

#include <gtest/gtest.h>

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
const std::vector<std::string> kEols = {"\r\n", "\n", "\r", ""};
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

TEST(IniIndex, FindsWhatTheDocumentFinds) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string bytes;
        const int lines = static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            bytes += kPieces[random() % kPieces.size()];
            bytes += kEols[random() % kEols.size()];
        }
        const IniDocument doc(bytes);
        IniIndex index(bytes);
        for (const auto& [section, key] : kQueries)
            ASSERT_EQ(index.value(section, key), doc.value(section, key))
                << "[" << section << "] " << key << " in:\n"
                << bytes;
    }
}

} // namespace
