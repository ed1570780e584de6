// SPDX-License-Identifier: GPL-3.0-or-later
// A further axis played as a velocity pad, the way a drum pad plays: its travel from rest (the
// position, or with Reverse 65535 - position) strikes its button definition when it reaches the
// strike point, with a velocity from how fast it got there, and lets go at or below the release
// point. The strike goes out with the sample that reaches the strike point.
#pragma once

#include "translation.h"

#include <cstdint>

// Pull times (from rest to full travel) at and beyond which the velocity is 127 and 1; between
// them the velocity falls with the logarithm of the time, so that each doubling of the time
// takes about the same off the velocity.
constexpr uint32_t kPadFastestUs = 2'000;
constexpr uint32_t kPadSlowestUs = 1'000'000;

// The velocity, 1 to 127, of a pull that would take `pullUs` from rest to full travel.
uint8_t padVelocity(PadCurve curve, uint32_t pullUs);

// The pull time a strike measures: from the first sample seen rising (startTravel at startTime)
// to the sample reaching the strike point (travel at time), stretched to the whole travel.
uint32_t padPullTime(uint16_t startTravel, uint32_t startTime, uint16_t travel, uint32_t time);

uint16_t padTravel(const TAssignment& a, uint16_t position);
// The points in travel units: the strike point from On (1 to 100 percent), the release point
// from Off (0 to On - 1 percent).
uint16_t padStrikeTravel(const PadSettings& pad);
uint16_t padReleaseTravel(const PadSettings& pad);

// The strike's value written into the template: with L on a data byte, the velocity mapped onto
// Bottom to Top (never Bottom itself when Top is above it); with L on the status byte (a note
// definition) Top as a button writes it, and the velocity into every note on's velocity byte.
void writeStrike(TControllerDef& def, uint8_t velocity);

enum class PadEvent : uint8_t { None, Strike, Release };

// One sample of a pad's axis: keeps what the next sample needs and strikes or lets go. A paused
// axis (A.Stop) strikes nothing but still lets go of a note it sounds. A strike sends with the
// transposition of the moment, its release with the same. A definition that holds an axis open
// (255, 254) sends nothing from a pad.
PadEvent padMove(KorvaneGlobals& g, ExtraAxis& axis, uint16_t position, uint32_t time,
                 ShortMessageOutput& out);

// Lets go of one pad if it is struck (its setting changing under it).
void releasePad(ExtraAxis& axis, ShortMessageOutput& out);
// Lets go of every struck pad (capture stopping): nothing is left sounding.
void releasePads(KorvaneGlobals& g, ShortMessageOutput& out);
