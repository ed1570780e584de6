// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_learner.h"

#include <cstdlib>

// Learns one wanted input, then stops by itself. begin sets the starting positions and filter,
// axisAt and pressed offer candidates, and take applies the filter; a refused candidate leaves
// learning active.
void InputLearner::begin(std::vector<uint16_t> positions, std::function<bool(JoyInput)> wanted) {
    from_.assign(positions.begin(), positions.end());
    wanted_ = std::move(wanted);
    active_ = true;
}

void InputLearner::end() {
    active_ = false;
    from_.clear();
    wanted_ = {};
}

std::optional<JoyInput> InputLearner::take(JoyInput input) {
    if (wanted_ && !wanted_(input)) return std::nullopt;
    end();
    return input;
}

std::optional<JoyInput> InputLearner::axisAt(int axis, uint16_t position) {
    if (!active_ || axis < 0) return std::nullopt;
    const auto i = static_cast<size_t>(axis);
    if (i >= from_.size()) from_.resize(i + 1, -1);
    // Positions are never negative, so -1 can mark an unknown one; the first report only becomes
    // the reference.
    if (from_[i] < 0) {
        from_[i] = position;
        return std::nullopt;
    }
    // From 32767, position 40959 is not enough, 40960 is.
    if (std::abs(position - from_[i]) <= kAxisDistance) return std::nullopt;
    return take(axisInput(axis));
}

std::optional<JoyInput> InputLearner::pressed(JoyInput input) {
    if (!active_) return std::nullopt;
    return take(input);
}
