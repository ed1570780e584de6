// Where korvane.ini lives.
#pragma once

#include <string>

// The directory of the running executable, with a trailing '/', asked of the operating system.
std::string executableDirectory();

// The profile path: korvane.ini beside the executable when it exists or that directory can be
// written; otherwise $XDG_CONFIG_HOME/korvane/korvane.ini (default ~/.config/korvane/),
// created and seeded from the installed default profile on first use.
std::string locateIniFile();

// The same rules with every input given, for tests.
struct IniLocationInputs {
    std::string executableDir;  // with trailing '/'
    std::string xdgConfigHome;  // may be empty
    std::string home;           // may be empty
    std::string defaultProfile; // installed default profile, seeded into the config dir
};
std::string locateIniFile(const IniLocationInputs& inputs);
