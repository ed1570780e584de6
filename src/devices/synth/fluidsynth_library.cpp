// SPDX-License-Identifier: GPL-3.0-or-later
#include "fluidsynth_library.h"

#include "devices/runtime_library.h"

namespace {

// Fills one table of FluidSynth's functions from the shared library at run time, so that the synth
// code can call them without the program being linked to it. The loader binds each pointer once,
// and fluid() gives every caller the same table, read-only.
FluidSynthLibrary library;
// The major version has to fit the fluidsynth.h that gives the pointer types, since dlsym checks
// no signatures.
RuntimeLibraryOnce runtime("libfluidsynth.so.3");

} // namespace

bool loadFluidSynthLibrary(std::string& error) {
    // A failed first load is final for the process; later calls only repeat its error.
    return runtime.load(
        [](RuntimeLibrary& lib) {
            FluidSynthLibrary& l = library;
            // A new field in FluidSynthLibrary needs its line here: without one it stays null and
            // the load still reports success. One name the library lacks fails the whole load.
            lib.bind(l.delete_fluid_audio_driver, "delete_fluid_audio_driver");
            lib.bind(l.delete_fluid_settings, "delete_fluid_settings");
            lib.bind(l.delete_fluid_synth, "delete_fluid_synth");
            lib.bind(l.fluid_set_log_function, "fluid_set_log_function");
            lib.bind(l.fluid_settings_setint, "fluid_settings_setint");
            lib.bind(l.fluid_settings_setnum, "fluid_settings_setnum");
            lib.bind(l.fluid_settings_setstr, "fluid_settings_setstr");
            lib.bind(l.fluid_synth_all_sounds_off, "fluid_synth_all_sounds_off");
            lib.bind(l.fluid_synth_cc, "fluid_synth_cc");
            lib.bind(l.fluid_synth_channel_pressure, "fluid_synth_channel_pressure");
            lib.bind(l.fluid_synth_key_pressure, "fluid_synth_key_pressure");
            lib.bind(l.fluid_synth_noteoff, "fluid_synth_noteoff");
            lib.bind(l.fluid_synth_noteon, "fluid_synth_noteon");
            lib.bind(l.fluid_synth_pitch_bend, "fluid_synth_pitch_bend");
            lib.bind(l.fluid_synth_program_change, "fluid_synth_program_change");
            lib.bind(l.fluid_synth_set_sample_rate, "fluid_synth_set_sample_rate");
            lib.bind(l.fluid_synth_sfload, "fluid_synth_sfload");
            lib.bind(l.fluid_synth_get_sfont_by_id, "fluid_synth_get_sfont_by_id");
            lib.bind(l.fluid_sfont_iteration_start, "fluid_sfont_iteration_start");
            lib.bind(l.fluid_sfont_iteration_next, "fluid_sfont_iteration_next");
            lib.bind(l.fluid_synth_system_reset, "fluid_synth_system_reset");
            lib.bind(l.fluid_synth_write_float, "fluid_synth_write_float");
            lib.bind(l.new_fluid_audio_driver2, "new_fluid_audio_driver2");
            lib.bind(l.new_fluid_settings, "new_fluid_settings");
            lib.bind(l.new_fluid_synth, "new_fluid_synth");
        },
        error);
}

const FluidSynthLibrary& fluid() {
    return library;
}
