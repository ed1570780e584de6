#include "ini_location.h"

#include "file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KORVANE_DATA_DIR
#define KORVANE_DATA_DIR "/usr/local/share/korvane"
#endif

namespace {

constexpr const char* kIniName = "korvane.ini";

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isWritableDirectory(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// mkdir -p; true when the directory exists afterwards.
bool makeDirectories(const std::string& dir) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string executableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    const std::string path(buffer.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string locateIniFile(const IniLocationInputs& in) {
    const std::string besideProgram = in.executableDir + kIniName;
    if (!in.executableDir.empty()) {
        if (exists(besideProgram)) return besideProgram;
        if (isWritableDirectory(in.executableDir)) return besideProgram;
    }

    std::string base;
    if (!in.xdgConfigHome.empty() && in.xdgConfigHome.front() == '/')
        base = in.xdgConfigHome;
    else if (!in.home.empty())
        base = in.home + "/.config";
    else
        return besideProgram; // nowhere better; a save will report why it failed
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    const std::string dir = base + "/korvane";
    const std::string profile = dir + "/" + kIniName;
    if (!exists(profile) && makeDirectories(dir) && !in.defaultProfile.empty()) {
        const FileRead seed = readWholeFile(in.defaultProfile);
        // A failed seed leaves no file; the program then starts with every fallback.
        if (seed.status == ReadStatus::Ok) replaceFile(profile, seed.bytes);
    }
    return profile;
}

std::string locateIniFile() {
    IniLocationInputs in;
    in.executableDir = executableDirectory();
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) in.xdgConfigHome = xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        in.home = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        in.home = pw->pw_dir;
    }
    in.defaultProfile = std::string(KORVANE_DATA_DIR) + "/" + kIniName;
    return locateIniFile(in);
}
