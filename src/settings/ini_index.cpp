#include "ini_index.h"

#include "ini_document.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Calls line(start, end) for each line of bytes[from, to) (line endings \r\n, \n or \r).
template <typename F> void forEachLine(const std::string& bytes, size_t from, size_t to, F&& line) {
    size_t start = from;
    while (start < to) {
        size_t end = start;
        while (end < to && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        line(start, end);
        if (end < to && bytes[end] == '\r' && end + 1 < to && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

} // namespace

IniIndex::IniIndex(std::string bytes) : bytes_(std::move(bytes)) {
    const size_t from = std::string_view(bytes_).substr(0, 3) == kUtf8Bom ? 3 : 0;
    Section* open = nullptr; // the section whose body is being read; null if repeated
    forEachLine(bytes_, from, bytes_.size(), [&](size_t start, size_t end) {
        const std::string_view text(bytes_.data() + start, end - start);
        // Only a line whose first non-blank is '[' can be a header; parse() decides.
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos || text[first] != '[') return;
        const IniDocument::Parsed p = IniDocument::parse(text);
        if (p.kind != IniDocument::Kind::Section) return;
        if (open) open->end = start;
        auto [it, added] = sections_.try_emplace(IniDocument::foldName(p.name));
        open = added ? &it->second : nullptr;
        if (open) open->begin = open->end = end;
    });
    if (open) open->end = bytes_.size();
}

void IniIndex::indexKeys(Section& section) {
    section.indexed = true;
    forEachLine(bytes_, section.begin, section.end, [&](size_t start, size_t end) {
        const std::string_view text(bytes_.data() + start, end - start);
        const IniDocument::Parsed p = IniDocument::parse(text);
        if (p.kind == IniDocument::Kind::Entry)
            section.keys.try_emplace(IniDocument::foldName(p.name),
                                     IniDocument::entryValue(text, p.valueStart));
    });
}

std::optional<std::string> IniIndex::value(std::string_view section, std::string_view key) {
    const auto s = sections_.find(IniDocument::foldName(section));
    if (s == sections_.end()) return std::nullopt;
    if (!s->second.indexed) indexKeys(s->second);
    const auto k = s->second.keys.find(IniDocument::foldName(key));
    if (k == s->second.keys.end()) return std::nullopt;
    return std::string(k->second);
}
