// The menus' write of a kept save block (designs, letters, diary). A write that fails stores
// nothing: it is reported as a failed save and the player hears the menus' refusal.
#pragma once

#include <cstdint>

bool menu_keep_block_store(const void* source, uint32_t length, int32_t index);
