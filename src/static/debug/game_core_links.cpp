/*
 * Holds one table of pointers into the game core; while boot_flags is null, the flag helpers read
 * 0 and ignore writes.
 */
#include "static/debug/game_core_links.h"

GameCoreLinks& game_core_links() {
    static GameCoreLinks links;
    return links;
}

uint32_t boot_flags_word() { return game_core_links().boot_flags != nullptr ? *game_core_links().boot_flags : 0; }
void boot_flags_set(uint32_t bits) {
    if (game_core_links().boot_flags != nullptr) *game_core_links().boot_flags |= bits;
}
void boot_flags_clear(uint32_t bits) {
    if (game_core_links().boot_flags != nullptr) *game_core_links().boot_flags &= ~bits;
}
