// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick's further axes, buttons and hat directions: their messages, shown in More inputs.
#include "joycntrl.h"

#include "core/extra_inputs.h"
#include "more_inputs.h"
#include "workshop.h"

#include <QToolButton>

#include <algorithm>
#include <optional>
#include <span>

// Handles the messages for the joystick's further axes, buttons and hat directions. The player
// gets the data first and returns what came of it; the More inputs window, if there is one, is
// then told, so translation does not depend on that window.
void TJoyCntrl::MMJoy1AxesMove(JoyMessage& message) {
    message.Result = 0;
    // The count arrives with the message, so it is capped at the arrays' size; both spans below
    // are cut to the same length.
    const size_t count = std::min<size_t>(message.AxisCount, kAxesPerMessage);
    std::optional<int16_t> shown[kAxesPerMessage];
    player_->axes(std::span<const AxisPosition>(message.Axes, count),
                  std::span<std::optional<int16_t>>(shown, count));
    if (noJoystickShown_) showNoJoystick(false);
    if (MoreInputsWindow* more = workshop_->moreInputsWindow())
        more->axesMoved(std::span<const AxisPosition>(message.Axes, count),
                        std::span<const std::optional<int16_t>>(shown, count));
}

void TJoyCntrl::MMJoy1Input(JoyMessage& message, bool down) {
    message.Result = 0;
    const InputResult r =
        player_->input(message.Input, down ? ButtonEdge::Press : ButtonEdge::Release);
    // A release leaves the no-joystick notice up.
    if (down && noJoystickShown_) showNoJoystick(false);
    // setChecked from code: the pause buttons move without running evPause.
    if (r.xPausePressed) xPause->setChecked(*r.xPausePressed);
    // An unset value means this input left that pause as it was.
    if (r.yPausePressed) yPause->setChecked(*r.yPausePressed);
    if (MoreInputsWindow* more = workshop_->moreInputsWindow())
        more->inputChanged(message.Input, down);
}
