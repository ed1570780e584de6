// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdl_library.h"

#include "devices/runtime_library.h"

namespace {

// The one table of the process: loadSdlLibrary() fills it and sdl() hands it out. Its pointers
// start as null, so a call through any of them before a successful load would jump through a null
// pointer.
SdlLibrary library;
// This is the name of the runtime library with its ABI number, not the bare libSDL2.so link that
// usually comes with development packages, so SDL is found where only the runtime is installed.
RuntimeLibraryOnce runtime("libSDL2-2.0.so.0");

} // namespace

// The work is handed to `runtime` as a lambda that captures nothing and writes straight into the
// table above; `error` is passed through for the failure text.
bool loadSdlLibrary(std::string& error) {
    return runtime.load(
        [](RuntimeLibrary& lib) {
            SdlLibrary& l = library;
            // The pointer's type comes from SDL.h through the member's declaration, the symbol
            // from the string. A further SDL function needs both a member in SdlLibrary and a line
            // here; with the member alone its pointer stays null.
            lib.bind(l.FlushEvents, "SDL_FlushEvents");
            lib.bind(l.GameControllerClose, "SDL_GameControllerClose");
            lib.bind(l.GameControllerGetBindForAxis, "SDL_GameControllerGetBindForAxis");
            lib.bind(l.GameControllerGetBindForButton, "SDL_GameControllerGetBindForButton");
            lib.bind(l.GameControllerOpen, "SDL_GameControllerOpen");
            lib.bind(l.Init, "SDL_Init");
            lib.bind(l.InitSubSystem, "SDL_InitSubSystem");
            lib.bind(l.IsGameController, "SDL_IsGameController");
            lib.bind(l.JoystickClose, "SDL_JoystickClose");
            lib.bind(l.JoystickEventState, "SDL_JoystickEventState");
            lib.bind(l.JoystickGetAttached, "SDL_JoystickGetAttached");
            lib.bind(l.JoystickGetAxis, "SDL_JoystickGetAxis");
            lib.bind(l.JoystickGetButton, "SDL_JoystickGetButton");
            lib.bind(l.JoystickGetDeviceGUID, "SDL_JoystickGetDeviceGUID");
            lib.bind(l.JoystickGetDeviceInstanceID, "SDL_JoystickGetDeviceInstanceID");
            lib.bind(l.JoystickGetGUIDString, "SDL_JoystickGetGUIDString");
            lib.bind(l.JoystickGetHat, "SDL_JoystickGetHat");
            lib.bind(l.JoystickInstanceID, "SDL_JoystickInstanceID");
            lib.bind(l.JoystickName, "SDL_JoystickName");
            lib.bind(l.JoystickNameForIndex, "SDL_JoystickNameForIndex");
            lib.bind(l.JoystickNumAxes, "SDL_JoystickNumAxes");
            lib.bind(l.JoystickNumButtons, "SDL_JoystickNumButtons");
            lib.bind(l.JoystickNumHats, "SDL_JoystickNumHats");
            lib.bind(l.JoystickOpen, "SDL_JoystickOpen");
            lib.bind(l.JoystickPath, "SDL_JoystickPath");
            lib.bind(l.JoystickUpdate, "SDL_JoystickUpdate");
            lib.bind(l.NumJoysticks, "SDL_NumJoysticks");
            lib.bind(l.PeepEvents, "SDL_PeepEvents");
            lib.bind(l.Quit, "SDL_Quit");
            lib.bind(l.SetHint, "SDL_SetHint");
            lib.bind(l.WasInit, "SDL_WasInit");
            lib.bind(l.strcasecmp, "SDL_strcasecmp");
        },
        error);
}

// Gives the table itself and checks nothing. A reference taken before loading sees the pointers
// once they are bound.
const SdlLibrary& sdl() {
    return library;
}
