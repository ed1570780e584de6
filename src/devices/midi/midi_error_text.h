// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the result numbers. The reason of the last failure (what the MIDI system said:
// server not running, name taken, ...) is kept and added to the text of that number.
#pragma once

#include "devices/mmsystem.h"

#include <string>

void rememberMidiFailure(MMRESULT error, std::string reason);
void forgetMidiFailure();
