// SPDX-License-Identifier: GPL-3.0-or-later
// Prints where the program, run from this executable's folder, finds its profile and its
// installed data: copied beside an installed korvane, it sees what korvane sees.
#include "settings/ini_location.h"

#include <cstdio>

int main() {
    std::printf("profile=%s\n", locateIniFile().c_str());
    std::printf("default=%s\n", findDataFile("korvane.ini").c_str());
    std::printf("help=%s\n", findDataFile("korvane.hlp").c_str());
    return 0;
}
