// The boot screens' static asset buffers: 0 to 2 the three windows, 3 the maker's logo.
#pragma once

#include <cstdint>

uint8_t* bootscreen_buffer(int which);
