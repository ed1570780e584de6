// SPDX-License-Identifier: GPL-3.0-or-later
// Checking a definition line: what the program makes of it and what is likely wrong with it.
#pragma once

#include "definition_parser.h"
#include "records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Verdict { Ok, Warning, Error };

// "ok", "warning", "error".
const char* verdictName(Verdict v);

struct DefinitionProblem {
    Verdict severity = Verdict::Warning;
    std::string text; // what is wrong and how to write it
};

struct DefinitionCheck {
    Verdict verdict = Verdict::Ok; // the worst of the problems
    ParsedDefinition parsed;       // exactly what the program reads from the line
    std::string summary;           // what the program makes of it, in words
    std::vector<DefinitionProblem> problems;
};

// Checks a value of [Controllers] as the profile gives it (whole, not yet cut at 79 characters).
// A slider's values are those of `mapping`, the one the axes use; where the other mapping would
// send otherwise, the summary or the problem says so too.
DefinitionCheck checkDefinitionLine(std::string_view value, AxisMapping mapping);

// "fine" or "classic", as the profile's Mapping key writes it.
const char* mappingName(AxisMapping m);

// The definition number the program reads a key of [Controllers] as (1 to 127), or nothing when
// the program never reads that key; `why` then says so.
std::optional<int> definitionKeyNumber(std::string_view key, std::string* why = nullptr);

// The problems, one per line: "error: what is wrong", "warning: …"; empty when there are none.
std::string problemsText(const DefinitionCheck& check);

// One report line: "key: verdict summary -- problem | problem".
std::string formatCheckLine(std::string_view key, const DefinitionCheck& check);

// The template in hexadecimal with the value places shown as vv (7-bit), ll and hh (14-bit).
std::string templateText(const TControllerDef& def, DefinitionKind kind);
