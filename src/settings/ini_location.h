// SPDX-License-Identifier: GPL-3.0-or-later
// Where korvane.ini lives, where the installed data is, and where copies are kept.
#pragma once

#include <string>
#include <vector>

// The directory of the running executable, with a trailing '/', asked of the operating system.
std::string executableDirectory();

// The profile path: korvane.ini beside the executable when one is there (a build tree, a
// portable folder); otherwise $XDG_CONFIG_HOME/korvane/korvane.ini (default
// ~/.config/korvane/), created from the installed default profile when it does not exist.
// A profile without a [Controllers] section gets the default one appended.
std::string locateIniFile();

// The same rules with every input given, for tests.
struct IniLocationInputs {
    std::string executableDir;  // with trailing '/'
    std::string xdgConfigHome;  // may be empty
    std::string home;           // may be empty
    std::string defaultProfile; // installed default profile; empty when none was found
};
std::string locateIniFile(const IniLocationInputs& inputs);

// Gives the profile at `profile` the default profile's [Controllers] section when it has no
// such section at all; every other byte stays. False when nothing could be added.
bool addMissingDefinitions(const std::string& profile, const std::string& defaultProfile);

// Where installed data is looked for, in order: relative to the executable (bin/ ->
// share/korvane/, so an install under any prefix or DESTDIR finds its own), then the folder
// chosen when the program was configured.
std::vector<std::string> dataDirectories();
// The first of dataDirectories() that holds the regular file `name`, as a full path; empty
// when none does.
std::string findDataFile(const std::string& name);

// $XDG_STATE_HOME/korvane (default ~/.local/state/korvane): where a copy of the profile is
// kept before it is written in place.
std::string defaultBackupDirectory();
