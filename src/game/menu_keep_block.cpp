/*
 * Forwards the block to pc_keep_block_write and returns its verdict, so callers need no failure
 * log or sound of their own.
 */
#include "game/menu_keep_block.h"

#include "console/os/system_calls.h"
#include "game/m_sound.h"
#include "port/save/home_town.h"

bool menu_keep_block_store(const void* source, uint32_t length, int32_t index) {
    if (pc_keep_block_write(source, length, index)) return true;
    OSReport("[PC] kept block %d: save failed!\n", static_cast<int>(index));
    sound_system_se_start(4106);
    return false;
}
