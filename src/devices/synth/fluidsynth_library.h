// SPDX-License-Identifier: GPL-3.0-or-later
// FluidSynth, loaded when the built-in synth is first opened rather than with the program:
// FluidSynth and the libraries it pulls in (SDL among them) cost several milliseconds before the
// program's main() runs.
#pragma once

#include <fluidsynth.h>

#include <string>

// The functions of FluidSynth that the synth calls, under their own names.
struct FluidSynthLibrary {
    decltype(&::delete_fluid_audio_driver) delete_fluid_audio_driver = nullptr;
    decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
    decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
    decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
    decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
    decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
    decltype(&::fluid_settings_setstr) fluid_settings_setstr = nullptr;
    decltype(&::fluid_synth_all_sounds_off) fluid_synth_all_sounds_off = nullptr;
    decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
    decltype(&::fluid_synth_channel_pressure) fluid_synth_channel_pressure = nullptr;
    decltype(&::fluid_synth_key_pressure) fluid_synth_key_pressure = nullptr;
    decltype(&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
    decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype(&::fluid_synth_pitch_bend) fluid_synth_pitch_bend = nullptr;
    decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    // Deprecated by FluidSynth, yet the one way to follow a server that changes its rate.
    void (*fluid_synth_set_sample_rate)(fluid_synth_t*, float) = nullptr;
    decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
    decltype(&::fluid_synth_get_sfont_by_id) fluid_synth_get_sfont_by_id = nullptr;
    decltype(&::fluid_sfont_iteration_start) fluid_sfont_iteration_start = nullptr;
    decltype(&::fluid_sfont_iteration_next) fluid_sfont_iteration_next = nullptr;
    decltype(&::fluid_synth_system_reset) fluid_synth_system_reset = nullptr;
    decltype(&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
    decltype(&::new_fluid_audio_driver2) new_fluid_audio_driver2 = nullptr;
    decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
    decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
};

// Loads FluidSynth once (any thread); false with `error` saying why when it cannot be loaded.
bool loadFluidSynthLibrary(std::string& error);
// The loaded functions; only after loadFluidSynthLibrary() returned true.
const FluidSynthLibrary& fluid();
