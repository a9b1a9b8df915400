// The older pad layer's own state, shared by its reading and the reset watch.
#pragma once

#include <cstdint>

struct PadCompatState {
    uint8_t port_count = 0;
    int32_t initialised = 0;
    uint32_t queries = 0;
    int64_t (*clock)() = nullptr;
};
PadCompatState& pad_compat_state();
int64_t pad_compat_now();
