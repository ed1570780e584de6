// SPDX-License-Identifier: GPL-3.0-or-later
// Checking the [Controllers] section of a profile the way the program reads it.
#pragma once

#include "core/definition_check.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct KeyCheck {
    std::string key;
    std::optional<int> number; // the definition number the program reads it as; none: never read
    std::string value;         // the whole value
    DefinitionCheck check;     // with the key's own problem added when it is never read
};

struct ProfileCheck {
    bool readable = false;
    std::string reason;         // when not readable
    std::vector<KeyCheck> keys; // every key present in [Controllers], in file order
};

ProfileCheck checkProfile(const std::string& path);

// `korvane --check`: one line per key of [Controllers] on `out`. Returns 0 when every line is
// ok, 1 when any is not, 2 when the file cannot be read (said on `err`). An empty path checks
// the profile the program would use.
int runCheck(const std::string& path, std::ostream& out, std::ostream& err);
int runCheck(const std::string& path, std::ostream& out);
