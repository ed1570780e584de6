// The token language of controller definition lines.
#pragma once

#include "records.h"

#include <string>

enum class DefinitionKind { None, Slider, Button };

// The line being split into tokens: at most 79 characters and the terminating zero.
struct LineBuffer {
    char LineBuf[80]{};
    int position = 0;

    // Copies `text` (cut at 79 characters) and starts again at position 0.
    void load(const char* text);
    // The next token from the current position; empty at the end of the definition.
    std::string NextToken();
};

struct ParsedDefinition {
    DefinitionKind kind = DefinitionKind::None;
    std::string name;
    TControllerDef def{};
};

// Parses one definition line. kind is None for a line that defines nothing.
ParsedDefinition parseDefinitionLine(const char* text);
