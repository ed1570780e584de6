// The program's pictures, drawn by the program itself.
#pragma once

#include <QIcon>

enum class KorvaneIcon { Program, Help, JoystickSetup, OnTop, Panic, About, Pause };

// Pause has four states: normal/disabled x off (up)/on (down).
QIcon korvaneIcon(KorvaneIcon which);
