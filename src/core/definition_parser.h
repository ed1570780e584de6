// SPDX-License-Identifier: GPL-3.0-or-later
// The token language of controller definition lines.
#pragma once

#include "records.h"

#include <cstdint>
#include <optional>
#include <string>

enum class DefinitionKind { None, Slider, Button };

// The line being split into tokens: at most 79 characters and the terminating zero.
struct LineBuffer {
    char LineBuf[80]{};
    int position = 0;

    // Copies `text` (cut at 79 characters; null reads as empty) and starts again at position 0.
    void load(const char* text);
    // The next token from the current position; empty at the end of the definition.
    std::string NextToken();
};

// A whole decimal number with an optional sign, as a 32-bit integer; anything else is 0.
int32_t definitionNumber(const std::string& token);

struct ParsedDefinition {
    DefinitionKind kind = DefinitionKind::None;
    std::string name;
    TControllerDef def{};
};

// Parses one definition line. kind is None for a line that defines nothing. Template
// positions past the 24 the template holds are dropped; an L or H past them has no effect.
ParsedDefinition parseDefinitionLine(const char* text);

// The line with its name (the second token) replaced by `name`, the rest as written; nothing when
// the line defines nothing or when the new line would not read as the same definition under
// that name (an empty name, a blank or a delimiter in it, or the line grown past what is read).
std::optional<std::string> withDefinitionName(const std::string& line, const std::string& name);
