// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures, drawn by the program itself.
#pragma once

#include <QIcon>

class QPainter;

enum class KorvaneIcon { Program, Help, JoystickSetup, OnTop, Panic, About, Pause };

// Pause has four states: normal/disabled x off (up)/on (down).
QIcon korvaneIcon(KorvaneIcon which);

// Draws one picture on a 32 x 32 grid (the caller scales the painter): the same picture as
// korvaneIcon's, for the icon files a desktop installs.
void drawKorvaneIcon(QPainter& p, KorvaneIcon which, bool disabled = false, bool down = false);
