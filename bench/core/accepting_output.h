// SPDX-License-Identifier: GPL-3.0-or-later
// An output that takes every message at no cost beyond keeping a sum of them (so the calls are
// not optimised away): what the benchmarks of the event path send to.
#pragma once

#include "core/translation.h"

#include <cstdint>

class AcceptingOutput final : public ShortMessageOutput {
public:
    uint32_t sendShortMessage(ShortMessage message) override {
        sum += message;
        return 0;
    }
    uint32_t sum = 0;
};
