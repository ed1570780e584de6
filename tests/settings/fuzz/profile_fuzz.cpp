// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a profile: reading, writing and the definition parser must not crash, read
// outside a buffer, or lose what was in the file.
#include "core/definition_parser.h"
#include "settings/ini_document.h"
#include "settings/ini_index.h"
#include "settings/profile.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Key names taken from the input itself, so that sections and keys that exist get hit.
std::string pick(std::string_view data, size_t at, size_t length) {
    if (data.empty()) return "k";
    std::string s(data.substr(at % data.size(), length));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const IniDocument doc(data);
    check(doc.bytes() == data); // nothing is lost by reading

    const std::string section = pick(data, size / 3, 1 + size % 5);
    const std::string key = pick(data, size / 2, 1 + size % 3);
    const std::string value = pick(data, size / 5, size % 11);
    const std::string other = "Controllers";

    for (int k = 0; k <= 128; k += 7) {
        const auto line = doc.value(other, std::to_string(k));
        parseDefinitionLine(line ? line->c_str() : "");
        if (line) parseIniInt(*line, 5);
    }
    // Raw data as a definition line too (only up to its first zero byte is a C string).
    const std::string raw(data.substr(0, 100));
    const ParsedDefinition p = parseDefinitionLine(raw.c_str());
    check(p.def.Count <= kMsgSize && p.def.LowPos < kMsgSize && p.def.HighPos < kMsgSize);

    const auto before = doc.value(section, key);
    const auto otherBefore = doc.value(other, "1");
    // The index the program reads through finds what the document finds.
    IniIndex index{std::string(data)};
    check(index.value(section, key) == before);
    check(index.value(other, "1") == otherBefore);
    IniDocument edited(data);
    const bool written = edited.set(section, key, value);
    check(written == IniDocument::refusal(section, key, value).empty());
    if (!written) {
        check(edited.bytes() == data);
        return 0;
    }
    // The index the program saves through edits as the document does.
    const IniIndex::Setting setting{section, key, value};
    const std::optional<std::string> saved = index.withValues({&setting, 1});
    check(saved.value_or(std::string(data)) == edited.bytes());
    check(saved.has_value() == (edited.bytes() != data));
    const IniDocument reread(edited.bytes());
    const auto after = reread.value(section, key);
    check(after.has_value());
    // What is written reads back, unless blanks or quotes around it are the reader's to strip.
    const bool plain = !value.empty() && value.front() != ' ' && value.front() != '\t' &&
                       value.back() != ' ' && value.back() != '\t' && value.front() != '"' &&
                       value.front() != '\'';
    if (plain) check(*after == value);
    // Another key keeps its value, unless it is the same key.
    const bool sameKey = (section.size() == other.size() &&
                          strncasecmp(section.c_str(), other.c_str(), other.size()) == 0) &&
                         (key == "1");
    if (!sameKey) check(reread.value(other, "1") == otherBefore);
    (void)before;
    return 0;
}
