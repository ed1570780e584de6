// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_location.h"

#include "file_replace.h"
#include "ini_document.h"
#include "profile.h"

#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KORVANE_DATA_DIR
#define KORVANE_DATA_DIR "/usr/local/share/korvane"
#endif
#ifndef KORVANE_DATA_FROM_BIN
// Appended straight to the executable's directory, which already ends in '/', so this value needs
// no leading slash.
#define KORVANE_DATA_FROM_BIN "../share/korvane"
#endif

namespace {

constexpr const char* kIniName = "korvane.ini";

// lstat() looks at the path itself, so a symbolic link whose target is gone still counts as
// existing. locateIniFile() therefore does not seed a new profile over such a link.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// stat() follows links, unlike exists(): a link to a regular file passes, while a directory or a
// dangling link does not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// An XDG base directory: its variable's value when that is an absolute path, else
// $HOME/homeFallback; empty when neither is known.
std::string xdgBase(const std::string& xdgValue, const std::string& homeFallback,
                    const std::string& home) {
    std::string base;
    if (!xdgValue.empty() && xdgValue.front() == '/')
        base = xdgValue;
    else if (!home.empty())
        base = home + "/" + homeFallback;
    // Callers append "/korvane", so "/home/u/.config//" is cut to "/home/u/.config" first. The
    // size test keeps a lone "/" from becoming empty, which would mean that no base is known.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

} // namespace

std::string executableDirectory() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink() adds no terminator and cuts a long path without an error, so a result that fills
    // the buffer may be incomplete and is treated as a failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
    const std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool addMissingDefinitions(const std::string& profile, const std::string& defaultProfile) {
    if (defaultProfile.empty() || !exists(profile)) return false;
    const FileRead seed = readWholeFile(defaultProfile);
    if (seed.status != ReadStatus::Ok) return false;
    const std::vector<std::string> lines = IniDocument(seed.bytes).sectionLines("Controllers");
    if (lines.empty()) return false;
    // Whether the section is already there is not tested here; that is left to the call on the
    // profile.
    return Profile(profile).addSectionIfMissing("Controllers", lines).ok;
}

std::string locateIniFile(const IniLocationInputs& in) {
    const std::string besideProgram = in.executableDir + kIniName;
    // With an empty directory, besideProgram is the bare file name, which would be looked up in
    // the working directory; hence the first test.
    if (!in.executableDir.empty() && exists(besideProgram)) {
        addMissingDefinitions(besideProgram, in.defaultProfile);
        return besideProgram;
    }

    // Never a new file in the program's folder: on Linux that is a bin/ folder.
    const std::string base = xdgBase(in.xdgConfigHome, ".config", in.home);
    if (base.empty()) return besideProgram; // nowhere better; a save will report why it failed

    const std::string dir = base + "/korvane";
    const std::string profile = dir + "/" + kIniName;
    // The else branch also takes a missing profile whose directory could not be made or that has
    // no default to copy. addMissingDefinitions() then returns at its first test, and the path is
    // still returned.
    if (!exists(profile) && makeDirectories(dir, 0700) && !in.defaultProfile.empty()) {
        // The profile is looked for again once the default has been read, so one that appeared in
        // the meantime is kept.
        const FileRead seed = readWholeFile(in.defaultProfile);
        // A failed seed leaves no file; the program then starts with every fallback.
        if (seed.status == ReadStatus::Ok && !exists(profile)) replaceFile(profile, seed.bytes);
    } else {
        addMissingDefinitions(profile, in.defaultProfile);
    }
    return profile;
}

std::string locateIniFile() {
    IniLocationInputs in;
    in.executableDir = executableDirectory();
    // A std::string cannot be assigned a null pointer, so an unset variable leaves the field
    // empty, and xdgBase() then falls back to the home directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) in.xdgConfigHome = xdg;
    in.home = homeDirectory();
    in.defaultProfile = findDataFile(kIniName);
    return locateIniFile(in);
}

std::vector<std::string> dataDirectories() {
    std::vector<std::string> dirs;
    const std::string exeDir = executableDirectory();
    if (!exeDir.empty()) dirs.push_back(exeDir + KORVANE_DATA_FROM_BIN);
    dirs.push_back(KORVANE_DATA_DIR);
    return dirs;
}

std::string findDataFile(const std::string& name) {
    for (const std::string& dir : dataDirectories())
        if (isRegularFile(dir + "/" + name)) return dir + "/" + name;
    return {};
}

std::string defaultBackupDirectory() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const std::string base = xdgBase(xdg ? xdg : "", ".local/state", homeDirectory());
    return base.empty() ? std::string() : base + "/korvane"; // empty: no copy, no in-place write
}
