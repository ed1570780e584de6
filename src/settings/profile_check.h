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
    std::string reason;                         // when not readable
    bool hasControllers = false;                // the file has a [Controllers] section
    AxisMapping mapping = AxisMapping::Classic; // the sliders' values are told for this one
    std::vector<KeyCheck> keys;                 // every key present in [Controllers], in file order

    // How many definitions the program would read from the file.
    int definitionCount() const;
};

// Checks the [Controllers] section of `path`; the sliders are judged with `mapping`, or with the
// Mapping of the file's own [Settings] when none is given.
ProfileCheck checkProfile(const std::string& path,
                          std::optional<AxisMapping> mapping = std::nullopt);

// `korvane --check`: a first line naming the file and the mapping, then one line per key of
// [Controllers] on `out`, and an error line when the file gives the program no definition at
// all. Returns 0 when every line is ok, 1 when any is not or there is no definition, 2 when the
// file cannot be read (said on `err`). An empty path checks the profile the program would use.
int runCheck(const std::string& path, std::ostream& out, std::ostream& err);
int runCheck(const std::string& path, std::ostream& out);
