// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_index.h"

#include "ini_document.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>

using ini::isBlank;
using ini::trim;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t npos = std::string::npos;

bool isEol(char c) {
    return c == '\r' || c == '\n';
}

// The line ending at `at` in `text`: "\r\n", "\n", "\r", or "" at the end.
std::string_view eolAt(std::string_view text, size_t at) {
    if (at >= text.size()) return {};
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return text.substr(at, 2);
    return text.substr(at, 1);
}

// Calls line(start, end) for each line of text (line endings \r\n, \n or \r).
template <typename F> void forEachLine(std::string_view text, F&& line) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !isEol(text[end]))
            ++end;
        line(start, end);
        start = end + std::max<size_t>(eolAt(text, end).size(), 1);
    }
}

} // namespace

IniIndex::IniIndex(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {
    hold();
    scan();
}

IniIndex::IniIndex(size_t size, Reader read) : read_(std::move(read)), size_(size) {
    if (size_ <= kPiece) {
        if (!readExactly(0, size_, bytes_)) return;
        hold();
    }
    scan();
}

void IniIndex::hold() {
    holds_ = true;
    read_ = [this](size_t offset, char* into, size_t size) -> long {
        if (offset >= bytes_.size()) return 0;
        const size_t n = std::min(size, bytes_.size() - offset);
        std::memcpy(into, bytes_.data() + offset, n);
        return static_cast<long>(n);
    };
}

bool IniIndex::readExactly(size_t offset, size_t size, std::string& into) {
    into.resize(size);
    for (size_t done = 0; done < size;) {
        const long n = read_(offset + done, into.data() + done, size - done);
        if (n <= 0) {
            ok_ = false; // unreadable, or shorter than it was
            into.clear();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void IniIndex::scan() {
    // The file goes through `buffer` a piece at a time. The buffer always starts at the start of
    // a line: what follows its last line ending waits for the next piece.
    std::string buffer(std::min(kPiece, size_), '\0');
    size_t used = 0; // of the buffer
    size_t base = 0; // where buffer[0] is in the file
    size_t offset = 0;
    Section* open = nullptr; // the section whose body is being read; null if repeated
    bool started = false;    // the byte order mark looked for
    for (;;) {
        if (used == buffer.size() && offset < size_)
            buffer.resize(buffer.size() * 2); // a long line
        const size_t old = used;
        const size_t want = std::min(buffer.size() - used, size_ - offset);
        if (want > 0) {
            const long n = read_(offset, buffer.data() + used, want);
            if (n <= 0) {
                ok_ = false;
                return;
            }
            used += static_cast<size_t>(n);
            offset += static_cast<size_t>(n);
        }
        const bool atEnd = offset == size_;
        if (!started) {
            if (!atEnd && used < kUtf8Bom.size()) continue;
            from_ =
                std::string_view(buffer).substr(0, std::min<size_t>(used, 3)) == kUtf8Bom ? 3 : 0;
            started = true;
        }
        const std::string_view all(buffer.data(), used);
        size_t complete = all.size(); // the lines before it are whole
        if (!atEnd) {
            size_t last = all.size();
            while (last > old && !isEol(all[last - 1]))
                --last;
            complete = last > old ? last : 0;
            if (complete == 0) continue; // no line ended in this piece; read on
        }
        const size_t from = base == 0 ? from_ : 0;
        // Only a line whose first non-blank is '[' can be a header, so the scan goes from one
        // '[' to the next instead of through every line; parse() decides.
        for (size_t at = all.find('[', from); at != npos && at < complete;) {
            size_t start = at;
            while (start > from && isBlank(all[start - 1]))
                --start;
            if (start > from && !isEol(all[start - 1])) {
                at = all.find('[', at + 1);
                continue;
            }
            size_t end = at;
            while (end < complete && !isEol(all[end]))
                ++end;
            const IniDocument::Parsed p = IniDocument::parse(all.substr(start, end - start));
            if (p.kind == IniDocument::Kind::Section) {
                if (open) open->end = base + start;
                auto [it, added] = sections_.try_emplace(IniDocument::foldName(p.name));
                open = added ? &it->second : nullptr;
                if (open) {
                    open->header = {base + start, base + end};
                    open->end = base + end;
                    order_.emplace_back(p.name);
                }
            }
            at = all.find('[', end);
        }
        if (atEnd) break;
        std::memmove(buffer.data(), buffer.data() + complete, used - complete);
        used -= complete;
        base += complete;
    }
    if (open) open->end = size_;
}

IniIndex::Section* IniIndex::indexed(const std::string& foldedName) {
    const auto s = sections_.find(foldedName);
    if (s == sections_.end()) return nullptr;
    Section& section = s->second;
    if (section.indexed) return &section;
    const size_t begin = section.header.end;
    if (!readExactly(begin, section.end - begin, section.body)) return nullptr;
    section.indexed = true;
    section.lastEntry = section.header;
    const std::string_view body(section.body);
    forEachLine(body, [&](size_t start, size_t end) {
        const std::string_view text = body.substr(start, end - start);
        const IniDocument::Parsed p = IniDocument::parse(text);
        if (p.kind != IniDocument::Kind::Entry) return;
        const Line line{begin + start, begin + end};
        section.keys.try_emplace(IniDocument::foldName(p.name),
                                 Key{line, text, IniDocument::entryValue(text, p.valueStart)});
        section.lastEntry = line;
    });
    return &section;
}

std::optional<std::string> IniIndex::value(std::string_view section, std::string_view key) {
    const Section* s = indexed(IniDocument::foldName(section));
    if (!s) return std::nullopt;
    const auto k = s->keys.find(IniDocument::foldName(key));
    if (k == s->keys.end()) return std::nullopt;
    return std::string(k->second.value);
}

bool IniIndex::hasSection(std::string_view section) const {
    return sections_.count(IniDocument::foldName(section)) != 0;
}

std::string_view IniIndex::eolIn(const Section& section, Line line) const {
    return eolAt(section.body, line.end - section.header.end);
}

std::string IniIndex::fileEol() {
    std::string piece;
    for (size_t at = from_; at < size_; at += kPiece) {
        // One byte more, so that a "\r\n" across two pieces is seen whole.
        if (!readExactly(at, std::min(kPiece + 1, size_ - at), piece)) break;
        const size_t eol = piece.find_first_of("\r\n");
        if (eol != npos && eol < kPiece) return std::string(eolAt(piece, eol));
    }
    return "\n";
}

std::optional<IniIndex::Ending> IniIndex::lastLine() {
    if (size_ <= from_) return std::nullopt;
    for (size_t tail = std::min<size_t>(kPiece, size_ - from_);; tail *= 2) {
        tail = std::min(tail, size_ - from_);
        std::string bytes;
        if (!readExactly(size_ - tail, tail, bytes)) return std::nullopt;
        size_t end = bytes.size();
        if (bytes[end - 1] == '\n') {
            --end;
            if (end > 0 && bytes[end - 1] == '\r') --end;
        } else if (bytes[end - 1] == '\r') {
            --end;
        }
        size_t start = end;
        while (start > 0 && !isEol(bytes[start - 1]))
            --start;
        if (start > 0 || tail == size_ - from_) {
            const size_t at = size_ - tail;
            return Ending{{at + start, at + end}, std::string(eolAt(bytes, end))};
        }
    }
}

std::optional<std::string> IniIndex::withValues(std::span<const Setting> settings) {
    // The edited file as the file's lines, some with a new text, and runs of added lines, each
    // run after a line of the file; in a file without any line, one run on its own.
    using Added = std::list<std::string>;
    struct Run {
        Line after;
        std::string eol; // the ending of the line it follows
        Added lines;
    };
    struct Replaced {
        Line line;
        std::string eol;
        std::string was;
        std::string text;
    };
    constexpr size_t kNoLine = npos; // the run of a file without lines
    std::map<size_t, Run> runs;      // by the start of the line they follow
    std::map<size_t, Replaced> replaced;

    // A line of the edited file: one of the file's, or one added to a run.
    struct Place {
        bool added = false;
        size_t run = 0; // added: the key of its run
        Added::iterator it;
        Line line; // of the file: where it is, its text and its ending
        std::string_view text;
        std::string_view eol;
    };
    auto fileLine = [](Line line, std::string_view text, std::string_view eol) {
        return Place{false, 0, {}, line, text, eol};
    };
    auto current = [&](const Place& p) -> std::string {
        if (p.added) return *p.it;
        const auto r = replaced.find(p.line.start);
        return r != replaced.end() ? r->second.text : std::string(p.text);
    };
    auto setText = [&](const Place& p, std::string text) {
        if (p.added) {
            *p.it = std::move(text);
            return;
        }
        auto [r, added] = replaced.try_emplace(p.line.start);
        if (added) r->second = {p.line, std::string(p.eol), std::string(p.text), {}};
        r->second.text = std::move(text);
    };
    auto runAfter = [&](Line line, std::string_view eol) -> Run& {
        return runs.try_emplace(line.start, Run{line, std::string(eol), {}}).first->second;
    };
    auto insertAfter = [&](const Place& p, std::string text) {
        const size_t key = p.added ? p.run : p.line.start;
        Run& run = p.added ? runs.at(key) : runAfter(p.line, p.eol);
        const auto at = p.added ? std::next(p.it) : run.lines.begin();
        return Place{true, key, run.lines.insert(at, std::move(text)), {}, {}, {}};
    };
    // After the edited file's last line: the end of the run after the file's last line.
    std::optional<std::optional<Ending>> last;
    auto append = [&](std::string text) {
        if (!last) last = lastLine();
        const size_t key = *last ? (*last)->line.start : kNoLine;
        Run& run = *last ? runAfter((*last)->line, (*last)->eol) : runs[kNoLine];
        run.lines.push_back(std::move(text));
        return Place{true, key, std::prev(run.lines.end()), {}, {}, {}};
    };

    // The sections edited so far: where their added keys and their last entry are now.
    struct Touched {
        Section* original = nullptr;
        std::unordered_map<std::string, Place> added;
        Place last;
    };
    std::unordered_map<std::string, Touched> touched;
    for (const Setting& s : settings) {
        const std::string sectionName = IniDocument::foldName(s.section);
        const std::string keyName = IniDocument::foldName(s.key);
        const std::string entry = std::string(trim(s.key)) + "=" + std::string(s.value);

        auto t = touched.find(sectionName);
        if (t == touched.end()) {
            Section* section = indexed(sectionName);
            if (!ok_) return std::nullopt;
            if (!section) {
                // As set() adds a section: its header and the entry after the last line.
                append("[" + std::string(trim(s.section)) + "]");
                const Place added = append(entry);
                if (!ok_) return std::nullopt;
                touched.emplace(sectionName, Touched{nullptr, {{keyName, added}}, added});
                continue;
            }
            const Line lastEntry = section->lastEntry;
            const Place after = fileLine(lastEntry, {}, eolIn(*section, lastEntry));
            t = touched.emplace(sectionName, Touched{section, {}, after}).first;
        }
        Touched& edited = t->second;
        std::optional<Place> at;
        if (const auto a = edited.added.find(keyName); a != edited.added.end())
            at = a->second;
        else if (edited.original) {
            const auto k = edited.original->keys.find(keyName);
            if (k != edited.original->keys.end())
                at = fileLine(k->second.line, k->second.text,
                              eolIn(*edited.original, k->second.line));
        }
        if (at) {
            // As set() changes a key's line.
            setText(*at, IniDocument::withValue(current(*at), s.value));
        } else {
            const Place added = insertAfter(edited.last, entry);
            edited.added.emplace(keyName, added);
            edited.last = added;
        }
    }

    const bool changed =
        !runs.empty() || std::any_of(replaced.begin(), replaced.end(),
                                     [](const auto& r) { return r.second.text != r.second.was; });
    if (!changed) return std::nullopt;

    std::string original;
    if (!readExactly(0, size_, original)) return std::nullopt;
    std::string out;
    if (const auto alone = runs.find(kNoLine); alone != runs.end()) {
        out = original; // nothing but a byte order mark, if that
        for (const std::string& line : alone->second.lines)
            out += line + "\n";
        return out;
    }
    size_t extra = 0;
    bool needsFileEol = false;
    for (const auto& [start, run] : runs) {
        needsFileEol = needsFileEol || run.eol.empty();
        for (const std::string& line : run.lines)
            extra += line.size() + 2;
    }
    for (const auto& [start, r] : replaced)
        extra += r.text.size();
    const std::string fileEnding = needsFileEol ? fileEol() : std::string();
    if (!ok_) return std::nullopt;
    out.reserve(original.size() + extra);
    size_t copied = 0;
    auto r = runs.begin();
    auto m = replaced.begin();
    while (r != runs.end() || m != replaced.end()) {
        const size_t start =
            std::min(r != runs.end() ? r->first : npos, m != replaced.end() ? m->first : npos);
        const bool hasRun = r != runs.end() && r->first == start;
        const bool isReplaced = m != replaced.end() && m->first == start;
        const Line line = hasRun ? r->second.after : m->second.line;
        const std::string_view eol = hasRun ? r->second.eol : m->second.eol;
        out.append(original, copied, line.start - copied);
        if (isReplaced)
            out += m->second.text;
        else
            out.append(original, line.start, line.end - line.start);
        if (hasRun) {
            // Added lines take the ending of the line they follow; after a last line without
            // one, every line but the new last one ends as the file's lines do.
            for (const std::string& added : r->second.lines) {
                out += eol.empty() ? std::string_view(fileEnding) : eol;
                out += added;
            }
        }
        out += eol;
        copied = line.end + eol.size();
        if (hasRun) ++r;
        if (isReplaced) ++m;
    }
    out.append(original, copied);
    return out;
}

std::optional<std::string> IniIndex::withoutKey(std::string_view section, std::string_view key) {
    const Section* s = indexed(IniDocument::foldName(section));
    if (!s) return std::nullopt;
    const std::string wanted = IniDocument::foldName(key);
    if (s->keys.count(wanted) == 0) return std::nullopt;
    // Every line of the key, each with its ending, as [from, to) of the file; the first key wins
    // a lookup, so a second line of it would read once the first is gone.
    std::vector<std::pair<size_t, size_t>> cut;
    const std::string_view body(s->body);
    const size_t begin = s->header.end;
    forEachLine(body, [&](size_t start, size_t end) {
        const IniDocument::Parsed p = IniDocument::parse(body.substr(start, end - start));
        if (p.kind == IniDocument::Kind::Entry && IniDocument::foldName(p.name) == wanted)
            cut.emplace_back(begin + start, begin + end + eolAt(body, end).size());
    });
    std::string original;
    if (!readExactly(0, size_, original)) return std::nullopt;
    std::string out;
    out.reserve(original.size());
    size_t copied = 0;
    for (const auto& [from, to] : cut) {
        out.append(original, copied, from - copied);
        copied = to;
    }
    out.append(original, copied);
    return out;
}

std::optional<std::string> IniIndex::withLinesAppended(const std::vector<std::string>& lines) {
    std::string out;
    if (!readExactly(0, size_, out)) return std::nullopt;
    const std::string eol = fileEol();
    if (!ok_) return std::nullopt;
    if (from_ < out.size() && !isEol(out.back())) out += eol;
    for (const std::string& line : lines)
        out += line + eol;
    return out;
}
