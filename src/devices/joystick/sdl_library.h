// SPDX-License-Identifier: GPL-3.0-or-later
// SDL, loaded by the joystick layer when it first starts rather than with the program: SDL and
// the libraries it pulls in cost several milliseconds before the program's main() runs, on the
// GUI thread, while the joystick layer starts on a thread of its own.
#pragma once

#include <SDL.h>

#include <string>

// The functions of SDL that the joystick layer calls.
struct SdlLibrary {
    decltype(&::SDL_FlushEvents) FlushEvents = nullptr;
    decltype(&::SDL_GameControllerClose) GameControllerClose = nullptr;
    decltype(&::SDL_GameControllerGetBindForAxis) GameControllerGetBindForAxis = nullptr;
    decltype(&::SDL_GameControllerGetBindForButton) GameControllerGetBindForButton = nullptr;
    decltype(&::SDL_GameControllerOpen) GameControllerOpen = nullptr;
    decltype(&::SDL_Init) Init = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_IsGameController) IsGameController = nullptr;
    decltype(&::SDL_JoystickClose) JoystickClose = nullptr;
    decltype(&::SDL_JoystickEventState) JoystickEventState = nullptr;
    decltype(&::SDL_JoystickGetAttached) JoystickGetAttached = nullptr;
    decltype(&::SDL_JoystickGetAxis) JoystickGetAxis = nullptr;
    decltype(&::SDL_JoystickGetButton) JoystickGetButton = nullptr;
    decltype(&::SDL_JoystickGetDeviceGUID) JoystickGetDeviceGUID = nullptr;
    decltype(&::SDL_JoystickGetDeviceInstanceID) JoystickGetDeviceInstanceID = nullptr;
    decltype(&::SDL_JoystickGetGUIDString) JoystickGetGUIDString = nullptr;
    decltype(&::SDL_JoystickGetHat) JoystickGetHat = nullptr;
    decltype(&::SDL_JoystickInstanceID) JoystickInstanceID = nullptr;
    decltype(&::SDL_JoystickName) JoystickName = nullptr;
    decltype(&::SDL_JoystickNameForIndex) JoystickNameForIndex = nullptr;
    decltype(&::SDL_JoystickNumAxes) JoystickNumAxes = nullptr;
    decltype(&::SDL_JoystickNumButtons) JoystickNumButtons = nullptr;
    decltype(&::SDL_JoystickNumHats) JoystickNumHats = nullptr;
    decltype(&::SDL_JoystickOpen) JoystickOpen = nullptr;
    decltype(&::SDL_JoystickPath) JoystickPath = nullptr;
    decltype(&::SDL_JoystickUpdate) JoystickUpdate = nullptr;
    decltype(&::SDL_NumJoysticks) NumJoysticks = nullptr;
    decltype(&::SDL_PeepEvents) PeepEvents = nullptr;
    decltype(&::SDL_Quit) Quit = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_WasInit) WasInit = nullptr;
    decltype(&::SDL_strcasecmp) strcasecmp = nullptr;
};

// Loads SDL once (any thread); false with `error` saying why when it cannot be loaded.
bool loadSdlLibrary(std::string& error);
// The loaded functions; only after loadSdlLibrary() returned true.
const SdlLibrary& sdl();
