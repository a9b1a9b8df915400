// A recording fake of the PAD interface, linked in place of the pad layer: PADRead returns
// `next`, and motor, reset and set-up calls are recorded.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "console/pad/pad_types.h"

struct FakePad {
    PADStatusRecord next[4]{};
    std::vector<uint32_t> resets;
    std::vector<std::pair<uint32_t, uint32_t>> motors;
    std::vector<std::pair<const char*, uint32_t>> setup;
    int64_t time = 0;
    uint32_t reads = 0;
};
extern FakePad fake;
