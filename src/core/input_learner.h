// SPDX-License-Identifier: GPL-3.0-or-later
// Learning an input by touching it: the first button or hat direction pressed, or axis moved
// far enough from where it stood when learning began, among the inputs wanted. A stick that rests
// a little off its centre, or drifts there, stays well within the distance.
#pragma once

#include "joy_input.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class InputLearner {
public:
    // A quarter of the way from the middle to an end: far beyond a resting stick's drift, and
    // an eighth of a trigger's pull.
    static constexpr int kAxisDistance = 8192;

    // Learning begins with the axes where they stand (`positions[n]` for axis n); an axis not
    // among them counts from its first report. `wanted` (all inputs when empty) tells which
    // inputs may be learned; any other is passed over.
    void begin(std::vector<uint16_t> positions, std::function<bool(JoyInput)> wanted = {});
    void end();
    bool active() const { return active_; }

    // A report of an axis at `position`, or of an input pressed: the input when it is learned by
    // this, and learning has ended then.
    std::optional<JoyInput> axisAt(int axis, uint16_t position);
    std::optional<JoyInput> pressed(JoyInput input);

private:
    std::optional<JoyInput> take(JoyInput input);

    bool active_ = false;
    std::vector<int> from_; // each axis's position when learning began, -1 for not yet known
    std::function<bool(JoyInput)> wanted_;
};
