// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_document.h"

#include <algorithm>

using ini::isBlank;
using ini::trim;

namespace {

// Holds an INI file as a list of lines, each with its own ending, and joins them again in bytes(),
// so lines that were not edited come out unchanged. parse() classifies a line each time it is
// looked at; findSection() and findKey() build on it and give line indexes to the lookups and
// edits. Nothing parsed is cached, so edits need no bookkeeping, but an index holds only until a
// line is inserted or erased before it. Names are compared trimmed and without regard to ASCII
// case throughout.
constexpr size_t npos = std::string::npos;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Only ASCII letters change, whatever the locale; the bytes of a UTF-8 letter must match exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Does not trim: callers pass names that trim() or parse() has already stripped.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

} // namespace

bool ini::isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result points into the argument's characters and must not outlive them.
std::string_view ini::trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Two names fold to the same string exactly when sameName() holds for their trimmed forms: " Axis3
// " and "AXIS3" both give "axis3".
std::string IniDocument::foldName(std::string_view name) {
    std::string out(trim(name));
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string_view IniDocument::entryValue(std::string_view line, size_t valueStart) {
    std::string_view v = trim(line.substr(valueStart));
    // The length check keeps a lone quote from counting as both ends. Blanks inside the quotes
    // survive, since trimming came before, and only the outer pair goes.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v.remove_prefix(1);
        v.remove_suffix(1);
    }
    return v;
}

IniDocument::IniDocument(std::string_view bytes) {
    // The mark is set aside for bytes() to write back; left in place, it would hide a '[' at the
    // start of the first line from parse().
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        bom_ = kUtf8Bom;
        bytes.remove_prefix(kUtf8Bom.size());
    }
    size_t start = 0;
    // An ending at the very end of the file starts no further line: "a\n" is one line, and an
    // empty file has none.
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        Line line{std::string(bytes.substr(start, end - start)), {}};
        if (end < bytes.size()) {
            // "\r\n" counts as one ending, while a lone '\r' or '\n' ends a line by itself. Each
            // line keeps its own, so a file with mixed endings is preserved.
            const size_t eolLength =
                (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
            line.eol = std::string(bytes.substr(end, eolLength));
            end += eolLength;
        }
        lines_.push_back(std::move(line));
        start = end;
    }
}

// The name in the result is a view into `text`, so it is valid only while that line stays
// unchanged. Blank lines and those starting with ';' stay Kind::Other.
IniDocument::Parsed IniDocument::parse(std::string_view text) {
    Parsed p;
    const std::string_view view = text;
    size_t first = 0;
    while (first < view.size() && isBlank(view[first]))
        ++first;
    if (first == view.size() || view[first] == ';') return p;
    if (view[first] == '[') {
        // The last ']' closes the name, so "[a]b]" names the section "a]b"; whatever follows that
        // bracket is ignored.
        const size_t close = view.rfind(']');
        if (close != npos && close > first) {
            p.kind = Kind::Section;
            p.name = trim(view.substr(first + 1, close - first - 1));
            return p;
        }
        // A '[' without a closing ']' is read as a key line, as Windows does.
    }
    p.kind = Kind::Entry;
    const size_t equals = view.find('=', first);
    // A line without an equals sign is still a key, with an empty value that starts at the line's
    // end.
    if (equals == npos) {
        p.name = trim(view.substr(first));
        p.valueStart = view.size();
    } else {
        p.name = trim(view.substr(first, equals - first));
        p.hasEquals = true;
        size_t v = equals + 1;
        while (v < view.size() && isBlank(view[v]))
            ++v;
        // In "Key = 5" this is 6, the index of the digit, so an edit can keep the spacing before
        // it.
        p.valueStart = v;
    }
    return p;
}

size_t IniDocument::findSection(std::string_view section) const {
    const std::string_view wanted = trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section && sameName(p.name, wanted)) return i;
    }
    return npos;
}

// The search ends at the next header, so a later section of the same name is not consulted even
// when the key is missing here.
size_t IniDocument::findKey(size_t header, std::string_view key) const {
    const std::string_view wanted = trim(key);
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Entry && sameName(p.name, wanted)) return i;
    }
    return npos;
}

// A key that is present but has no value gives an empty string; only an absent section or key
// gives nullopt.
std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    const size_t header = findSection(section);
    if (header == npos) return std::nullopt;
    const size_t at = findKey(header, key);
    if (at == npos) return std::nullopt;
    const std::string& text = lines_[at].text;
    return std::string(entryValue(text, parse(text).valueStart));
}

std::vector<IniDocument::Entry> IniDocument::entries(std::string_view section) const {
    std::vector<Entry> found;
    const size_t header = findSection(section);
    if (header == npos) return found;
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Entry)
            found.push_back(
                {std::string(p.name), std::string(entryValue(lines_[i].text, p.valueStart))});
    }
    return found;
}

std::string IniDocument::refusal(std::string_view section, std::string_view key,
                                 std::string_view value) {
    auto hasAny = [](std::string_view s, std::string_view chars) {
        return s.find_first_of(chars) != npos;
    };
    // The length is given because the zero byte would otherwise end the literal early.
    const std::string_view breaks("\r\n\0", 3);
    if (hasAny(section, breaks) || hasAny(key, breaks) || hasAny(value, breaks))
        return "a name or value contains a line break or a zero byte";
    const std::string_view s = trim(section);
    // A ']' is refused here although parse() would accept some names that hold one.
    if (s.empty() || hasAny(s, "]")) return "the section name is empty or contains \"]\"";
    const std::string_view k = trim(key);
    if (k.empty()) return "the key is empty";
    // The first equals sign ends the key: "a=b" set to 1 would be written as "a=b=1" and read back
    // as key "a".
    if (hasAny(k, "=")) return "the key contains \"=\"";
    // A leading ';' would turn the line into a comment, and the key "[a" with the value "b]" would
    // give "[a=b]", a section header.
    if (k.front() == '[' || k.front() == ';') return "the key starts with \"[\" or \";\"";
    return {};
}

// The first ending found stands for the whole file; "\n" serves when no line has one.
std::string IniDocument::fileEol() const {
    for (const Line& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return "\n";
}

void IniDocument::insertAfter(size_t index, std::string text) {
    // The new line takes over the line ending of the one before it, so a file that ended
    // without a line ending still does.
    Line added{std::move(text), lines_[index].eol};
    // The line is no longer the last, and without an ending bytes() would run it together with the
    // new one.
    if (lines_[index].eol.empty()) lines_[index].eol = fileEol();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(added));
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!refusal(section, key, value).empty()) return false;
    const std::string_view name = trim(key);
    const size_t header = findSection(section);
    if (header == npos) {
        const std::string headerText = "[" + std::string(trim(section)) + "]";
        const std::string entryText = std::string(name) + "=" + std::string(value);
        // insertAfter() copies the ending of an existing line, so an empty document is filled
        // directly.
        if (lines_.empty()) {
            const std::string eol = fileEol();
            lines_.push_back({headerText, eol});
            lines_.push_back({entryText, eol});
        } else {
            insertAfter(lines_.size() - 1, headerText);
            // The size is read again here, which puts the entry below the header just added.
            insertAfter(lines_.size() - 1, entryText);
        }
        return true;
    }
    const size_t at = findKey(header, name);
    if (at != npos) {
        lines_[at].text = withValue(lines_[at].text, value);
        return true;
    }
    // Starting from the header puts the first entry of an empty section right below it. Otherwise
    // the new line follows the last entry, so blank lines and comments that close the section stay
    // behind it.
    size_t last = header;
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        const Kind kind = parse(lines_[i].text).kind;
        if (kind == Kind::Section) break;
        if (kind == Kind::Entry) last = i;
    }
    insertAfter(last, std::string(name) + "=" + std::string(value));
    return true;
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    const size_t header = findSection(section);
    if (header == npos) return false;
    const std::string_view wanted = trim(key);
    bool removed = false;
    for (size_t i = header + 1; i < lines_.size();) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Entry && sameName(p.name, wanted)) {
            // Erasing moves the next line to this index, so `i` stays. The loop goes on after a
            // match, since value() would otherwise find a second line of the same key.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

namespace {

// Takes decimal digits after an optional minus: "-5" and "007" pass, while "", "-" and "+5" do
// not. No range is checked.
bool isNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a comment after a value starts (the blanks before its `;` included), npos for none.
size_t commentStart(std::string_view value) {
    // A ';' counts only after a blank, so the search starts at 1. In "5  ; old" it stands at 3 and
    // the result is 1, which keeps both blanks with the comment; "5;x" has none.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] != ';' || !isBlank(value[i - 1])) continue;
        size_t start = i;
        while (start > 0 && isBlank(value[start - 1]))
            --start;
        return start;
    }
    return std::string_view::npos;
}

} // namespace

// "DeadZone = 5 ; percent" with the value "12" becomes "DeadZone = 12 ; percent". Quotes around
// the old value are not kept.
std::string IniDocument::withValue(std::string_view line, std::string_view value) {
    const Parsed p = parse(line);
    std::string kept(line.substr(0, p.valueStart));
    // A bare key has its trailing blanks dropped before it gets the sign: "Key  " set to 1 becomes
    // "Key=1".
    if (!p.hasEquals) {
        while (!kept.empty() && isBlank(kept.back()))
            kept.pop_back();
        kept += '=';
    }
    std::string comment;
    // The new value decides, not the old one: setting a text drops whatever stood after the equals
    // sign, a comment included.
    if (p.hasEquals && isNumber(value)) {
        const std::string_view old = line.substr(p.valueStart);
        if (const size_t c = commentStart(old); c != std::string_view::npos)
            comment = std::string(old.substr(c));
    }
    return kept + std::string(value) + comment;
}

// Without any edit this gives back exactly the bytes the constructor was given.
std::string IniDocument::bytes() const {
    std::string out = bom_;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section) != npos;
}

// Comments and blank lines are included and line endings are not, the form appendLines() takes. A
// missing section gives an empty list, while one without entries still gives its header.
std::vector<std::string> IniDocument::sectionLines(std::string_view section) const {
    std::vector<std::string> out;
    const size_t header = findSection(section);
    if (header == npos) return out;
    out.push_back(lines_[header].text);
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        if (parse(lines_[i].text).kind == Kind::Section) break;
        out.push_back(lines_[i].text);
    }
    return out;
}

// The texts go in as they are, without the checks set() makes, so they must hold no line breaks.
// Each gets an ending, so the file then ends with one.
void IniDocument::appendLines(const std::vector<std::string>& lines) {
    const std::string eol = fileEol();
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
    for (const std::string& text : lines)
        lines_.push_back({text, eol});
}
