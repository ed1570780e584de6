// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

// Holds the process-wide state and looks up, fills and grows the records inside it. Lookups turn
// the joystick's numbering into table indexes and give null where no record exists, so callers
// must check. ensure makes the records that axis, assignment and heldShift then find. Pointers
// they return last only until the tables grow or the state is reset.
KorvaneGlobals Globals;

void resetGlobals() {
    Globals = KorvaneGlobals{};
}

bool selectDefinition(const TControllerDef* table, int fillCount, int index, TControllerDef& def) {
    // The count is capped at 128, so an overlarge one cannot lead past the table.
    const int filled = fillCount < kTableSize ? fillCount : kTableSize;
    if (table == nullptr || index < 0 || index >= filled) {
        // Clearing on failure keeps an earlier selection from staying in force.
        def = TControllerDef{};
        return false;
    }
    def = table[index];
    return true;
}

TAssignment extraAssignmentDefaults() {
    TAssignment a{};
    a.Center = 5;
    a.Sens = 10;
    // 255 lies beyond the 128 table entries, so selecting by it yields the empty definition.
    a.ControllerID = kNoDefinition;
    return a;
}

ExtraAxis* ExtraInputs::axis(int number) {
    // Axis 2 becomes index 0; axes 0 and 1 turn negative and get null.
    const int i = number - kFirstExtraAxis;
    if (i < 0 || i >= static_cast<int>(Axes.size())) return nullptr;
    return &Axes[static_cast<size_t>(i)];
}

TAssignment* ExtraInputs::assignment(JoyInput input) {
    switch (input.kind) {
    case JoyInputKind::Axis: {
        ExtraAxis* a = axis(input.number);
        return a ? &a->A : nullptr;
    }
    case JoyInputKind::Button: {
        const int i = input.number - kFirstExtraButton;
        if (i < 0 || i >= static_cast<int>(Buttons.size())) return nullptr;
        return &Buttons[static_cast<size_t>(i)];
    }
    case JoyInputKind::Hat:
        // Hat numbers start at 0 and are unsigned, so only the upper bound matters.
        if (input.number >= Hats.size()) return nullptr;
        return &Hats[input.number];
    }
    return nullptr;
}

int8_t* ExtraInputs::heldShift(JoyInput input) {
    std::vector<int8_t>* table = input.kind == JoyInputKind::Button ? &ButtonShift
                                 : input.kind == JoyInputKind::Hat  ? &HatShift
                                                                    : nullptr;
    // Axes keep no shift in these tables.
    if (table == nullptr) return nullptr;
    const int i =
        input.kind == JoyInputKind::Button ? input.number - kFirstExtraButton : input.number;
    if (i < 0 || i >= static_cast<int>(table->size())) return nullptr;
    return &(*table)[static_cast<size_t>(i)];
}

void ExtraInputs::ensure(JoyInput input) {
    // Without this return, button 0 would make the unsigned size below wrap round to a huge
    // number.
    if (isDesignInput(input)) return;
    // Button 5 needs 4 entries. Hats grow four directions at a time: input 5 belongs to hat 1 and
    // needs 8.
    const size_t needed = input.kind == JoyInputKind::Axis ? input.number - kFirstExtraAxis + 1u
                          : input.kind == JoyInputKind::Button
                              ? input.number - kFirstExtraButton + 1u
                              : (hatOf(input) + 1u) * 4u;
    switch (input.kind) {
    case JoyInputKind::Axis:
        if (Axes.size() < needed) Axes.resize(needed);
        break;
    case JoyInputKind::Button:
        if (Buttons.size() < needed) Buttons.resize(needed, extraAssignmentDefaults());
        // Grown together with Buttons, so each button with an assignment also has a place for its
        // shift.
        if (ButtonShift.size() < needed) ButtonShift.resize(needed, 0);
        break;
    case JoyInputKind::Hat:
        if (Hats.size() < needed) Hats.resize(needed, extraAssignmentDefaults());
        if (HatShift.size() < needed) HatShift.resize(needed, 0);
        break;
    }
}

AxisDeadZone* deadZoneOf(KorvaneGlobals& g, int axis) {
    if (axis == 0) return &g.ZoneX;
    if (axis == 1) return &g.ZoneY;
    ExtraAxis* a = g.Extra.axis(axis);
    return a ? &a->Zone : nullptr;
}
