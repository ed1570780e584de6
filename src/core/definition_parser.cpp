// SPDX-License-Identifier: GPL-3.0-or-later
#include "definition_parser.h"

#include <cstring>

namespace {

// Splits a definition line into tokens and builds a message template from them.
// parseDefinitionLine loads the text into a LineBuffer, then draws the kind, the name and the
// template tokens in that order until an empty token ends the line. The buffer's position carries
// the progress, so every NextToken call uses up text. withDefinitionName walks the same tokens to
// find the name, then parses the changed line again to prove that nothing else moved.
bool isSkipped(char c) {
    return c == ' ' || c == '=';
}

// Characters that end a token: space through '*', ',', '/', ':' through '?', and the end.
bool isDelimiter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == 0 || (u >= 0x20 && u <= 0x2A) || u == ',' || u == '/' || (u >= 0x3A && u <= 0x3F);
}

} // namespace

void LineBuffer::load(const char* text) {
    std::memset(LineBuf, 0, sizeof LineBuf);
    if (text) {
        size_t n = 0;
        while (n < sizeof LineBuf - 1 && text[n] != '\0')
            ++n;
        std::memcpy(LineBuf, text, n);
    }
    position = 0;
}

std::string LineBuffer::NextToken() {
    constexpr int kEnd = static_cast<int>(sizeof LineBuf) - 1; // the terminating zero
    while (position < kEnd && isSkipped(LineBuf[position]))
        ++position;
    std::string token;
    if (position >= kEnd || LineBuf[position] == ';' || LineBuf[position] == '\0') return token;
    // The delimiter stays unread. A blank or '=' is skipped by the next call, but at any other
    // delimiter that call returns an empty token, so "90,L" gives "90" and then ends the
    // definition.
    while (position < kEnd && !isDelimiter(LineBuf[position]) && token.size() < 255) {
        token.push_back(LineBuf[position]);
        ++position;
    }
    return token;
}

int32_t definitionNumber(const std::string& token) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    if (i == token.size()) return 0;
    int64_t value = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Checked at each digit so that a long number cannot overflow the 64-bit value. 2147483648
        // itself passes here because it is valid with a minus sign; the range test below turns the
        // positive one into 0.
        if (value > int64_t{2147483648}) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

ParsedDefinition parseDefinitionLine(const char* text) {
    ParsedDefinition result;
    LineBuffer line;
    line.load(text);

    const std::string kind = line.NextToken();
    if (kind == "SLIDER")
        result.kind = DefinitionKind::Slider;
    else if (kind == "BUTTON")
        result.kind = DefinitionKind::Button;
    else
        return result;

    TControllerDef& def = result.def;
    // Clears the whole record, any padding included, because withDefinitionName compares two of
    // them byte by byte.
    std::memset(&def, 0, sizeof def);
    result.name = line.NextToken();

    int i = 0; // template position; may run past the template, whose room ends at 24
    for (std::string token = line.NextToken(); !token.empty(); token = line.NextToken()) {
        switch (token[0]) {
        case 'L':
            if (i < kMsgSize) def.LowPos = static_cast<uint8_t>(i);
            ++i;
            break;
        case 'H':
            if (i < kMsgSize) def.HighPos = static_cast<uint8_t>(i);
            ++i;
            break;
        case 'B':
            // The number is a token of its own and takes no template position. If it is missing,
            // the empty token reads as 0.
            def.Bottom = static_cast<int16_t>(definitionNumber(line.NextToken()));
            break;
        case 'T':
            def.Top = static_cast<int16_t>(definitionNumber(line.NextToken()));
            break;
        default:
            if (i < kMsgSize)
                def.Msg[i] = static_cast<uint8_t>(static_cast<uint32_t>(definitionNumber(token)));
            ++i;
            break;
        }
    }
    def.Count = static_cast<uint8_t>(i < kMsgSize ? i : kMsgSize);
    // The span wraps to 16 bits before it is halved, and the division rounds toward zero: Top 127
    // and Bottom 0 give 63, the reverse gives -63.
    const auto span = static_cast<int16_t>(static_cast<uint16_t>(def.Top - def.Bottom));
    def.Half = static_cast<int16_t>(span / 2);
    return result;
}

std::optional<std::string> withDefinitionName(const std::string& line, const std::string& name) {
    const ParsedDefinition before = parseDefinitionLine(line.c_str());
    if (before.kind == DefinitionKind::None || name.empty()) return std::nullopt;
    LineBuffer tokens;
    tokens.load(line.c_str());
    tokens.NextToken(); // the kind
    constexpr int kEnd = static_cast<int>(sizeof tokens.LineBuf) - 1;
    while (tokens.position < kEnd && isSkipped(tokens.LineBuf[tokens.position]))
        ++tokens.position;
    // For "SLIDER Pan 176" start is 7 and end is 10, so only "Pan" is replaced.
    const auto start = static_cast<size_t>(tokens.position);
    tokens.NextToken();
    const auto end = static_cast<size_t>(tokens.position);
    const std::string renamed = line.substr(0, start) + name + line.substr(end);
    const ParsedDefinition after = parseDefinitionLine(renamed.c_str());
    if (after.kind != before.kind || after.name != name ||
        std::memcmp(&after.def, &before.def, sizeof after.def) != 0)
        return std::nullopt;
    return renamed;
}
