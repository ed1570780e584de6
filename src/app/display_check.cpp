// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Unset and empty variables both come back as an empty string, so callers test one thing.
std::string envOf(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The platform Qt is given: -platform on the command line, else QT_QPA_PLATFORM.
std::string requestedPlatform(int argc, char** argv) {
    // Ends one short of the last argument so that argv[i + 1] exists: a trailing -platform without
    // a value is passed over and the environment decides.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    return envOf("QT_QPA_PLATFORM");
}

} // namespace

std::string missingDisplay(int argc, char** argv) {
    const std::string platform = requestedPlatform(argc, argv);
    if (platform.empty()) {
        // Qt may pick Wayland by itself in a Wayland session.
        if (!envOf("WAYLAND_DISPLAY").empty()) return {};
    } else if (platform.rfind("xcb", 0) != 0 || platform.find(';') != std::string::npos) {
        return {}; // another platform, or a list with a fallback Qt handles itself
    }
    const std::string display = envOf("DISPLAY");
    int screen = 0;
    // A null name makes xcb look at DISPLAY itself. xcb_connect returns a connection object even
    // on failure, so the error is asked of it and it is disconnected in both cases.
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    const bool failed = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    if (!failed) return {};
    if (display.empty()) {
        // An empty `platform` with WAYLAND_DISPLAY set has returned above, so here xcb was named
        // explicitly.
        if (!envOf("WAYLAND_DISPLAY").empty())
            return "korvane: no display: the xcb platform was asked for and DISPLAY is not set; "
                   "play without a window with --headless.";
        return "korvane: no display: neither WAYLAND_DISPLAY nor DISPLAY is set; start Korvane "
               "in a graphical session, or play without a window with --headless.";
    }
    return "korvane: no display: cannot open the X display \"" + display +
           "\"; play without a window with --headless.";
}

// Has to run before the application object reads the variable. It overwrites, because
// QT_QPA_PLATFORM may be set but empty, which counts here as no platform asked for.
void preferWaylandWithoutX(int argc, char** argv) {
    if (requestedPlatform(argc, argv).empty() && !envOf("WAYLAND_DISPLAY").empty() &&
        envOf("DISPLAY").empty())
        setenv("QT_QPA_PLATFORM", "wayland", 1);
}
