// SPDX-License-Identifier: GPL-3.0-or-later
// Naming a joystick's inputs, from SDL's game controller mapping where SDL has one.
#include "joystick_engine.h"
#include "joystick_inputs.h"

#include "sdl_library.h"

namespace {

// A null result tells nameFromController to leave the generic name in place.
const char* axisName(SDL_GameControllerAxis axis) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return "Left stick X";
    case SDL_CONTROLLER_AXIS_LEFTY:
        return "Left stick Y";
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return "Right stick X";
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return "Right stick Y";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return "Left trigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return "Right trigger";
    default:
        return nullptr;
    }
}

// The names are fixed per SDL button, whatever is printed on the pad. A button SDL defines but
// this table does not list gives null, and its input stays "Button N".
const char* buttonName(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return "A";
    case SDL_CONTROLLER_BUTTON_B:
        return "B";
    case SDL_CONTROLLER_BUTTON_X:
        return "X";
    case SDL_CONTROLLER_BUTTON_Y:
        return "Y";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "Back";
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return "Guide";
    case SDL_CONTROLLER_BUTTON_START:
        return "Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return "Left stick button";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return "Right stick button";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "Left shoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "Right shoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "D-pad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "D-pad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "D-pad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "D-pad right";
    case SDL_CONTROLLER_BUTTON_MISC1:
        return "Share";
    case SDL_CONTROLLER_BUTTON_PADDLE1:
        return "Paddle 1";
    case SDL_CONTROLLER_BUTTON_PADDLE2:
        return "Paddle 2";
    case SDL_CONTROLLER_BUTTON_PADDLE3:
        return "Paddle 3";
    case SDL_CONTROLLER_BUTTON_PADDLE4:
        return "Paddle 4";
    case SDL_CONTROLLER_BUTTON_TOUCHPAD:
        return "Touchpad";
    default:
        return nullptr;
    }
}

// Turns a mask with one hat bit into the number of its HatDirection, in the same up, right, down,
// left order as the names in genericInputName. A centred hat or a diagonal gives -1: up and right
// together are 1 | 2 = 3, which matches no case.
int hatDirectionOfMask(int mask) {
    switch (mask) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHT:
        return 1;
    case SDL_HAT_DOWN:
        return 2;
    case SDL_HAT_LEFT:
        return 3;
    default:
        return -1;
    }
}

// Puts the mapping's names over the generic ones of `info`.
void nameFromController(SDL_GameController* controller, JoystickInputs& info) {
    // Overwrites the entry for the same input. A binding to an input the joystick does not report
    // matches nothing and is dropped; when two controls are bound to one input, the later one's
    // name and trigger flag stay.
    auto rename = [&](JoyInput input, const char* name, bool trigger = false) {
        for (JoystickInputInfo& i : info.inputs)
            if (i.input == input) {
                i.name = name;
                i.trigger = trigger;
            }
    };
    // SDL's mapping leads from the controller's control to the joystick's input, so each control
    // is asked for its binding rather than each input for its name.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        const auto axis = static_cast<SDL_GameControllerAxis>(a);
        const SDL_GameControllerButtonBind bind =
            sdl().GameControllerGetBindForAxis(controller, axis);
        const bool trigger =
            axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        // A control without a binding is passed over, and so is a stick or trigger bound to a
        // button: that button keeps its generic name.
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS && axisName(axis))
            rename(axisInput(bind.value.axis), axisName(axis), trigger);
    }
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const auto button = static_cast<SDL_GameControllerButton>(b);
        const char* name = buttonName(button);
        if (!name) continue;
        const SDL_GameControllerButtonBind bind =
            sdl().GameControllerGetBindForButton(controller, button);
        // A D-pad can be wired either as four buttons or as a hat, so both kinds of binding are
        // followed. D-pad right bound to hat 0 with mask 2 gives d = 1, and "Hat 1 right" becomes
        // "D-pad right".
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON) {
            rename(buttonInput(bind.value.button), name);
        } else if (bind.bindType == SDL_CONTROLLER_BINDTYPE_HAT) {
            const int d = hatDirectionOfMask(bind.value.hat.hat_mask);
            if (d >= 0) rename(hatInput(bind.value.hat.hat, static_cast<HatDirection>(d)), name);
        }
    }
}

// Device indexes shift as joysticks come and go while the instance id stays with the opened one,
// so the index is looked up just before use. Gives -1 when the joystick is no longer listed.
int deviceIndexOf(SDL_JoystickID instance) {
    for (int i = 0; i < sdl().NumJoysticks(); ++i)
        if (sdl().JoystickGetDeviceInstanceID(i) == instance) return i;
    return -1;
}

} // namespace

// Numbers are counted from 0 inside and from 1 for people: axis number 2 reads "Axis 3".
std::string genericInputName(JoyInput input) {
    static const char* const directions[] = {"up", "right", "down", "left"};
    switch (input.kind) {
    case JoyInputKind::Axis:
        return "Axis " + std::to_string(input.number + 1);
    case JoyInputKind::Button:
        return "Button " + std::to_string(input.number + 1);
    case JoyInputKind::Hat:
        return "Hat " + std::to_string(hatOf(input) + 1) + " " +
               directions[static_cast<int>(directionOf(input))];
    }
    // Reached only by a kind outside the three above.
    return {};
}

// Lists every input under its generic name first, then lets the controller mapping replace those
// it knows, so an unmapped input still has a name.
JoystickInputs JoystickEngine::inputs() {
    JoystickInputs info;
    // Lets SDL notice joysticks plugged in or pulled out before they are counted.
    sdl().JoystickUpdate();
    SDL_Joystick* joystick = joystick_;
    bool opened = false;
    if (!joystick && sdl().NumJoysticks() > 0) {
        joystick = sdl().JoystickOpen(0);
        // Set only for a handle opened here, so that the close at the end never takes away the one
        // held for the capture.
        opened = joystick != nullptr;
    }
    if (!joystick) return info;

    info.present = true;
    const char* name = sdl().JoystickName(joystick);
    // SDL may have no name for the joystick, and a std::string must not be assigned from null.
    info.device = name ? name : "";
    // SDL answers a negative number on error; cut to 0, it lists no inputs of that kind.
    info.axes = std::max(0, sdl().JoystickNumAxes(joystick));
    info.buttons = std::max(0, sdl().JoystickNumButtons(joystick));
    info.hats = std::max(0, sdl().JoystickNumHats(joystick));
    // The order is the one JoystickInputs promises: 6 axes, 11 buttons and 1 hat make 6 + 11 + 4 =
    // 21 entries, with the hat's up at index 17.
    for (int a = 0; a < info.axes; ++a)
        info.inputs.push_back({axisInput(a), genericInputName(axisInput(a))});
    for (int b = 0; b < info.buttons; ++b)
        info.inputs.push_back({buttonInput(b), genericInputName(buttonInput(b))});
    for (int h = 0; h < info.hats; ++h)
        for (int d = 0; d < 4; ++d) {
            const JoyInput input = hatInput(h, static_cast<HatDirection>(d));
            info.inputs.push_back({input, genericInputName(input)});
        }

    // SDL's controller mappings are only needed here, so they are loaded on the first question.
    if (!sdl().WasInit(SDL_INIT_GAMECONTROLLER)) sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const int index = deviceIndexOf(sdl().JoystickInstanceID(joystick));
    // The subsystem is asked again because starting it may have failed; the generic names then
    // stand.
    if (index >= 0 && sdl().WasInit(SDL_INIT_GAMECONTROLLER) && sdl().IsGameController(index)) {
        if (SDL_GameController* controller = sdl().GameControllerOpen(index)) {
            info.gameController = true;
            nameFromController(controller, info);
            // SDL counts the opens of a joystick, so this gives back only the controller's share
            // and `joystick` stays open.
            sdl().GameControllerClose(controller);
        }
    }
    if (opened) sdl().JoystickClose(joystick);
    return info;
}
