// Identity and settings snapshot of a present target.
#pragma once

#include "console/config/vantor_types.h"

#include <cstdint>
#include <memory>

namespace vantor::gfx::present {

using TargetId = uint64_t;

enum class PresentStatus : uint8_t { None = 0, Presented = 1, Skipped = 2, Failed = 3, Error = 4 };

struct TargetState;

// What a present needs of a target, taken when the request is made.
struct TargetSnapshot {
    std::shared_ptr<TargetState> state;
    TargetId id = 0;
    uint64_t epoch = 0;
    uint64_t generation = 0;
    VantorWindowSize metrics{}; // logical, render (0), pixel size and scale
    uint32_t format = 0;
    uint32_t present_mode = 1; // Fifo
    uint32_t alpha_mode = 0;
    uint64_t usage = 16; // RenderAttachment
    bool window_bound = false;
};

} // namespace vantor::gfx::present
