#include "profile.h"

#include "file_replace.h"
#include "ini_document.h"

#include <cstring>
#include <optional>

namespace {

std::optional<std::string> readValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
    const FileRead file = readWholeFile(path);
    if (file.status != ReadStatus::Ok) return std::nullopt;
    return IniDocument(file.bytes).value(section, key);
}

} // namespace

Profile::Profile(std::string path) : path_(std::move(path)) {}

size_t Profile::ReadIniString(const std::string& section, const std::string& key,
                              const char* defaultValue, char* buffer, size_t size) const {
    if (size == 0 || buffer == nullptr) return 0;
    const std::optional<std::string> found = readValue(path_, section, key);
    const std::string_view text =
        found ? std::string_view(*found) : std::string_view(defaultValue ? defaultValue : "");
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

int16_t parseIniInt(std::string_view text, int fallback) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digitsStart = i;
    uint16_t value = 0; // the low 16 bits are all callers get, so wrapping here is exact
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
        ++i;
    }
    if (i == digitsStart) return static_cast<int16_t>(static_cast<uint16_t>(fallback));
    if (negative) value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

int16_t Profile::ReadIniInt(const std::string& section, const std::string& key,
                            int fallback) const {
    const std::optional<std::string> found = readValue(path_, section, key);
    if (!found) return static_cast<int16_t>(static_cast<uint16_t>(fallback));
    return parseIniInt(*found, fallback);
}

SaveResult Profile::WriteIniInt(const std::string& section, const std::string& key, int16_t value) {
    return writeValues({{section, key, std::to_string(value)}});
}

SaveResult Profile::writeValues(const std::vector<ProfileEntry>& entries) {
    SaveResult result;
    const std::string target = resolveWriteTarget(path_);
    result.path = target;
    auto failed = [&](std::string reason) {
        result.ok = false;
        result.reason = std::move(reason);
        return result;
    };

    for (const ProfileEntry& e : entries) {
        const std::string refused = IniDocument::refusal(e.section, e.key, e.value);
        if (!refused.empty())
            return failed("refused to write [" + e.section + "] " + e.key + ": " + refused);
    }

    const FileRead file = readWholeFile(target);
    if (file.status == ReadStatus::Failed) return failed(file.reason);

    IniDocument document(file.bytes);
    for (const ProfileEntry& e : entries)
        document.set(e.section, e.key, e.value);
    const std::string bytes = document.bytes();
    if (file.status == ReadStatus::Ok && bytes == file.bytes) return result;

    std::string reason = replaceFile(target, bytes);
    if (!reason.empty()) return failed(std::move(reason));
    return result;
}
