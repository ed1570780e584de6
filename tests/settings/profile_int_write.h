// SPDX-License-Identifier: GPL-3.0-or-later
// One integer entry written the way every saver of the program writes (Profile::writeValues),
// for the tests of the write itself: the file's bytes, its permissions, its lock and its failures.
#pragma once

#include "settings/profile.h"

#include <cstdint>
#include <string>

// The value as "%d", the file, section and key made as needed. A copy of the profile writes the
// same file.
inline SaveResult writeIniInt(Profile profile, const std::string& section, const std::string& key,
                              int16_t value) {
    return profile.writeValues({{section, key, std::to_string(value)}});
}
