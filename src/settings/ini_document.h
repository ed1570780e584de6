// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of an INI file as lines, looked up and edited the way the Windows
// private-profile functions do, while every byte not edited stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {
// The blanks of an INI line: space and tab, as the Windows profile functions take them.
bool isBlank(char c);
std::string_view trim(std::string_view s);
} // namespace ini

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view bytes);

    // The key's value: blanks trimmed, one pair of matching quotes removed. The first matching
    // section and, in it, the first matching key win; names match without regard to ASCII case.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Every entry of the first matching section in file order, names trimmed, values as value()
    // gives them; a key written twice is listed twice, though value() only finds the first.
    struct Entry {
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries(std::string_view section) const;

    // Empty when the section, key and value can be written; otherwise why not. Refused is
    // anything that would read back as other lines or another key.
    static std::string refusal(std::string_view section, std::string_view key,
                               std::string_view value);

    // Sets the key's value (see refusal(); returns false and changes nothing when refused):
    // replaces the value on the key's line, keeping the text up to it, or inserts a line after
    // the section's last entry, or appends the section at the end.
    bool set(std::string_view section, std::string_view key, std::string_view value);

    // A key's line with its value replaced: the text up to the value stays, and so does a
    // comment after the value (`; ...` after a blank) when the new value is a number, as the
    // program's own settings are; a text value is replaced whole.
    static std::string withValue(std::string_view line, std::string_view value);

    // Takes out every line of the key in the section value() reads (so that it reads as absent
    // afterwards), each with its own line ending; every other byte stays. False when there was
    // none.
    bool remove(std::string_view section, std::string_view key);

    std::string bytes() const;

    bool hasSection(std::string_view section) const;
    // The section's lines as they stand, from its header to the line before the next one.
    std::vector<std::string> sectionLines(std::string_view section) const;
    // Appends whole lines at the end in the file's line ending (a last line without one
    // gets it first).
    void appendLines(const std::vector<std::string>& lines);

private:
    friend class IniIndex; // reads lines by the same rules

    struct Line {
        std::string text; // without its line ending
        std::string eol;  // "\r\n", "\n", "\r", or "" for a last line without one
    };
    enum class Kind { Other, Section, Entry };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string_view name;  // section or key name, trimmed
        size_t valueStart = 0;  // entries: where the value's text starts in the line
        bool hasEquals = false; // entries: whether the line has an equals sign
    };

    static Parsed parse(std::string_view text);
    // An entry's value: blanks trimmed, one pair of matching quotes removed.
    static std::string_view entryValue(std::string_view line, size_t valueStart);
    // A section or key name as names are compared: trimmed, ASCII lower case.
    static std::string foldName(std::string_view name);
    // Index of the section's header line, or npos.
    size_t findSection(std::string_view section) const;
    // Index of the key's line inside the section starting at `header`, or npos.
    size_t findKey(size_t header, std::string_view key) const;
    std::string fileEol() const;
    void insertAfter(size_t index, std::string text);

    std::string bom_;
    std::vector<Line> lines_;
};
