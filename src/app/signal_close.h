// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP (a session logging out, a service stopped, Ctrl+C) end the program
// in order: the handler only writes to a pipe, and the GUI thread runs the window's close.
#pragma once

#include <functional>

class QObject;

namespace signal_close {

// Installs the handlers. Call it first in main, before anything can take long.
bool install();

// Once the application exists: `onSignal` runs on the GUI thread, in the event loop, for every
// signal caught (also for one caught before this call).
void watch(QObject* context, std::function<void(int signal)> onSignal);

} // namespace signal_close
