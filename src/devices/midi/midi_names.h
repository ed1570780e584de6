// SPDX-License-Identifier: GPL-3.0-or-later
// Device names for the output list: what the MIDI system calls each destination, made to fit the
// 31 characters of the capabilities record while staying distinct and recognisable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kMidiNameMax = 31; // characters, without the terminating zero

// One name shortened on its own: ALSA's trailing "client:port" numbers go first, then a
// "client:port" name whose port part repeats the client name keeps only the port part, and a
// name still too long keeps its head and its tail around a '~'.
std::string shortenMidiName(const std::string& name);

// The name without ALSA's trailing " client:port" numbers (which change when a program restarts).
std::string withoutAlsaNumbers(const std::string& name);

// Every name shortened; names that came out equal get " #2", " #3", ... in list order.
std::vector<std::string> shortenMidiNames(const std::vector<std::string>& names);
