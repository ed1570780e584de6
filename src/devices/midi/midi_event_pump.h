// SPDX-License-Identifier: GPL-3.0-or-later
// Where a Qt application runs, makes the layer watch its own event descriptors on the
// application's thread (once; a no-op elsewhere or without an application).
#pragma once

void ensureMidiEventPump();
