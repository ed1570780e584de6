// SPDX-License-Identifier: GPL-3.0-or-later
// The values of an INI file looked up the way IniDocument::value() finds them, and its bytes
// edited the way IniDocument::set() edits them, for a file that is read many times and may be
// large. One pass over the file, a piece at a time, finds the section headers; nothing else of
// it is kept. A section's body is read and its keys indexed the first time one of them is
// needed, so the notes of a large profile cost one read and no memory.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniIndex {
public:
    // Reads up to `size` bytes of the file at `offset` into `into`, as pread() does: how many
    // were read, 0 at the end of the file, -1 when it cannot read.
    using Reader = std::function<long(size_t offset, char* into, size_t size)>;

    // The index of `bytes`, which it keeps and reads from.
    explicit IniIndex(std::string bytes);
    // The index of a file of `size` bytes, read through `read`.
    IniIndex(size_t size, Reader read);

    // What one read of the file asks for: small enough to stay in the processor's cache while
    // the headers are looked for in it. A file no larger is held whole, which costs less than
    // reading it again for each section.
    static constexpr size_t kPiece = 256 * 1024;
    IniIndex(const IniIndex&) = delete;
    IniIndex& operator=(const IniIndex&) = delete;

    // False once a read failed or found the file other than `size` bytes long: the file is not
    // the one indexed, and nothing the index gives is to be used.
    bool ok() const { return ok_; }
    // What later reads of the file go through (the reader must read the file indexed). An index
    // that holds the file's bytes (its own, or a file of at most one piece) reads none.
    void readThrough(Reader read) {
        if (!holds_) read_ = std::move(read);
    }

    // Not thread-safe: the first lookup in a section reads and indexes it.
    std::optional<std::string> value(std::string_view section, std::string_view key);

    bool hasSection(std::string_view section) const;
    // The sections' names in file order, trimmed; a name met again (without regard to case) is
    // listed once, as first written.
    const std::vector<std::string>& sections() const { return order_; }

    struct Setting {
        std::string_view section;
        std::string_view key;
        std::string_view value;
    };
    // The bytes as IniDocument::set() for each setting in turn leaves them, or nothing when they
    // stay as they are (or when a read fails: see ok()). Every setting must pass
    // IniDocument::refusal(). The file is read whole only when it changes.
    std::optional<std::string> withValues(std::span<const Setting> settings);
    // The bytes as IniDocument::remove() leaves them; nothing when the key is not there (or when
    // a read fails).
    std::optional<std::string> withoutKey(std::string_view section, std::string_view key);
    // The bytes as IniDocument::appendLines() leaves them; nothing when a read fails.
    std::optional<std::string> withLinesAppended(const std::vector<std::string>& lines);

private:
    struct Line {
        size_t start = 0; // the text, without its line ending, in the file
        size_t end = 0;
    };
    struct Key {
        Line line;
        std::string_view text;  // the line, in its section's body
        std::string_view value; // as value() gives it
    };
    struct Section {
        Line header;
        size_t end = 0; // the body runs from the end of the header's text to the next header line
        bool indexed = false;
        std::string body;
        std::unordered_map<std::string, Key> keys; // first key wins
        Line lastEntry;                            // the header when the body has no entry
    };
    // Where a line of the file ends and how: its line ending ("" for a last line without one).
    struct Ending {
        Line line;
        std::string eol;
    };

    void scan();
    bool readExactly(size_t offset, size_t size, std::string& into);
    Section* indexed(const std::string& foldedName);
    std::string_view eolIn(const Section& section, Line line) const;
    std::string fileEol();
    std::optional<Ending> lastLine();

    void hold();        // read_ reads bytes_ from now on
    std::string bytes_; // when held
    bool holds_ = false;
    Reader read_;
    size_t size_ = 0;
    size_t from_ = 0; // after a UTF-8 byte order mark
    bool ok_ = true;
    std::unordered_map<std::string, Section> sections_; // first section wins
    std::vector<std::string> order_;
};
