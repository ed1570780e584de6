// The values of an INI file looked up the way IniDocument::value() finds them, for a file
// that is read many times and may be large: one pass finds the section headers, and a
// section's keys are indexed the first time one of them is asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class IniIndex {
public:
    explicit IniIndex(std::string bytes);
    IniIndex(const IniIndex&) = delete;
    IniIndex& operator=(const IniIndex&) = delete;

    // Not thread-safe: the first lookup in a section indexes it.
    std::optional<std::string> value(std::string_view section, std::string_view key);
    const std::string& bytes() const { return bytes_; }

private:
    struct Section {
        size_t begin = 0; // the body: from the line after the header
        size_t end = 0;   // to the start of the next header line
        bool indexed = false;
        std::unordered_map<std::string, std::string_view> keys; // first key wins
    };
    void indexKeys(Section& section);

    std::string bytes_;
    std::unordered_map<std::string, Section> sections_; // first section wins
};
