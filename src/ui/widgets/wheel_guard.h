// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list that ignores the mouse wheel while it is closed: a notch over it would switch
// the output or a definition while playing. An open list gets its wheel events on its popup and
// works as before.
#pragma once

class QComboBox;

void ignoreWheelWhileClosed(QComboBox* list);
