// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick thread: the one thread that calls SDL, from SDL_Init to SDL_Quit.
// Other threads hand it work through call(); it runs each piece of work in order and answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class JoystickEngine;

namespace joystick {

using Clock = std::chrono::steady_clock;

// Runs `work` on the joystick thread (starting the thread and SDL on first use) and waits until
// it has run. With `serviceAfter`, the thread then services a captured joystick once, so a change
// `work` made is processed before call() returns. False when SDL could not be initialised or the
// thread could not start; `work` did not run then.
bool call(const std::function<void(JoystickEngine&)>& work, bool serviceAfter = true);

// As call(), but only when the thread already runs; false (and `work` not run) otherwise.
bool callIfRunning(const std::function<void(JoystickEngine&)>& work);

// Stops the thread: releases any capture, closes SDL (SDL_Quit) and joins. A later call() starts
// it again. Safe to call more than once and when the thread never ran.
void shutdown();

// Counts the starts of the thread: SDL handles from an earlier start are gone.
uint64_t generation();

// How often the joystick thread has woken up (one count per turn of its loop) since it started.
uint64_t wakeups();

} // namespace joystick
